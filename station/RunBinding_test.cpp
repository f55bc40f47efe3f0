// The binding a running test talks through: each one keeps its own board, so one ending or losing
// its board leaves another alone (the barcode dialog's write can run inside a test's run).
#include "RunBinding.h"

#include "testsupport/FakeKorvexDrv.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Resets the ADC through drv: true when the call reached the library.
bool Reaches(TFakeKorvexDrv& fake, const TKorvexDrv& drv)
{
    fake.ClearCalls();
    const uint32_t status = drv.ADC_Reset(TFakeKorvexDrv::Handle);
    return !fake.Calls().empty() && status != TRunBinding::BoardGoneStatus;
}

TEST(RunBinding, TwoBindingsAtOnceKeepTheirOwnBoard)
{
    TFakeKorvexDrv fake;
    const TKorvexDrv& library = fake.Drv();

    // A second binding made while the first's board has gone does not bring that board back.
    TRunBinding first(library);
    first.BoardGone();
    {
        TRunBinding second(library);
        EXPECT_TRUE(Reaches(fake, second.Drv()));
        EXPECT_FALSE(Reaches(fake, first.Drv())) << "the first board came back";
    }
    EXPECT_FALSE(Reaches(fake, first.Drv()));

    // One binding's end or board leaving does not cut another.
    TRunBinding outer(library);
    {
        TRunBinding inner(library);
        inner.BoardGone();
        EXPECT_TRUE(Reaches(fake, outer.Drv())) << "the inner board's leaving cut the outer";
        EXPECT_FALSE(Reaches(fake, inner.Drv()));
    }
    EXPECT_TRUE(Reaches(fake, outer.Drv())) << "the inner binding's end cut the outer";
    EXPECT_FALSE(outer.Gone());
}

TEST(RunBinding, ABindingBeyondTheLimitRefusesEveryCall)
{
    TFakeKorvexDrv fake;
    std::vector<std::unique_ptr<TRunBinding>> alive;
    for (size_t i = 0; i < TRunBinding::MaxAlive; ++i)
        alive.push_back(std::make_unique<TRunBinding>(fake.Drv()));
    {
        TRunBinding beyond(fake.Drv());
        EXPECT_FALSE(Reaches(fake, beyond.Drv()));
    }
    for (const auto& binding : alive)
        EXPECT_TRUE(Reaches(fake, binding->Drv()));
    // A slot given back serves the next binding.
    alive.pop_back();
    TRunBinding next(fake.Drv());
    EXPECT_TRUE(Reaches(fake, next.Drv()));
}

} // namespace
