// The live connections. A handle is a token, never a pointer to the board: a handle that did not
// come from ConnectA, or was disconnected, is simply not found.
#pragma once

#include "SimBoard.h"

#include "devicelib/KorvexDrv.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace KorvexSim {

class TSimRegistry {
public:
    // Never destroyed, so a call still running at process exit finds it intact.
    static TSimRegistry& Instance();

    KorvexHandle Add(std::shared_ptr<TSimBoard> board);
    // The board stays alive for a caller holding it, even when another thread disconnects it.
    std::shared_ptr<TSimBoard> Find(KorvexHandle handle) const;
    std::shared_ptr<TSimBoard> Remove(KorvexHandle handle);
    size_t Count() const;

private:
    mutable std::mutex FMutex; // guards FBoards and FNextToken
    std::unordered_map<uintptr_t, std::shared_ptr<TSimBoard>> FBoards;
    uintptr_t FNextToken = 0x10000; // tokens are never reused
};

} // namespace KorvexSim
