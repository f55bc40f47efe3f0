/*
 * Keeps the table from handle to board behind one mutex. Add issues a fresh token, Find hands out
 * shared ownership, and Remove takes the entry out; the last two return null for a handle that is
 * not in the table.
 */
#include "SimRegistry.h"

namespace KorvexSim {

namespace {

constexpr uintptr_t TokenStep = 0x10;

uintptr_t TokenOf(KorvexHandle handle)
{
    return reinterpret_cast<uintptr_t>(handle);
}

} // namespace

TSimRegistry& TSimRegistry::Instance()
{
    static TSimRegistry* const registry = new TSimRegistry;
    return *registry;
}

KorvexHandle TSimRegistry::Add(std::shared_ptr<TSimBoard> board)
{
    // The lock covers both taking the token and storing the board, so two threads cannot get the
    // same handle.
    std::lock_guard lock(FMutex);
    const uintptr_t token = FNextToken;
    FNextToken += TokenStep;
    FBoards.emplace(token, std::move(board));
    return reinterpret_cast<KorvexHandle>(token);
}

std::shared_ptr<TSimBoard> TSimRegistry::Find(KorvexHandle handle) const
{
    std::lock_guard lock(FMutex);
    const auto found = FBoards.find(TokenOf(handle));
    return found == FBoards.end() ? nullptr : found->second;
}

std::shared_ptr<TSimBoard> TSimRegistry::Remove(KorvexHandle handle)
{
    std::lock_guard lock(FMutex);
    const auto found = FBoards.find(TokenOf(handle));
    if (found == FBoards.end())
        return nullptr;
    // Moved out before the erase, so the board is not destroyed while the mutex is held.
    std::shared_ptr<TSimBoard> board = std::move(found->second);
    FBoards.erase(found);
    return board;
}

size_t TSimRegistry::Count() const
{
    std::lock_guard lock(FMutex);
    return FBoards.size();
}

} // namespace KorvexSim
