#include "pemmet/Sequence.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using Sequence = ComVantorel_PemmetSequence;

namespace {

std::vector<std::optional<double>> take(Sequence& s, int n)
{
    std::vector<std::optional<double>> values;
    for (int i = 0; i < n; ++i)
        values.push_back(s.nextObject());
    return values;
}

// The worker's retry rule: the first step at which the running sum of the
// delays reaches the elapsed time.
double retryDelayForElapsed(Sequence& sequence, double elapsed)
{
    sequence.reset();
    double sum = 0, delay = 0;
    while (const std::optional<double> next = sequence.nextObject()) {
        delay = *next;
        sum += delay;
        if (!(sum < elapsed))
            break;
    }
    return delay;
}

} // namespace

TEST(PemmetSequence, RepeatLastKeepsAnsweringTheLastValue)
{
    Sequence s({5, 30, 300});
    EXPECT_EQ(take(s, 5), (std::vector<std::optional<double>>{5, 30, 300, 300, 300}));
    s.reset();
    EXPECT_EQ(s.nextObject(), 5);
}

TEST(PemmetSequence, RestartBeginsAgainAfterTheLastValue)
{
    Sequence s({2, 2, 4, 4, 8, 8}, Sequence::Restart);
    EXPECT_EQ(take(s, 8), (std::vector<std::optional<double>>{2, 2, 4, 4, 8, 8, 2, 2}));
    s.reset();
    EXPECT_EQ(take(s, 2), (std::vector<std::optional<double>>{2, 2}));
}

TEST(PemmetSequence, EmptySequenceAnswersNone)
{
    for (auto behavior : {Sequence::RepeatLast, Sequence::Restart}) {
        Sequence s({}, behavior);
        EXPECT_EQ(s.nextObject(), std::nullopt);
        EXPECT_EQ(s.nextObject(), std::nullopt);
    }
    Sequence empty;
    EXPECT_EQ(retryDelayForElapsed(empty, 10), 0);
}

TEST(PemmetSequence, RetryDelaysFollowTheElapsedTime)
{
    Sequence shortSequence({5, 30});
    const std::pair<double, double> shortCases[] = {{0, 5}, {5, 5}, {5.1, 30}, {1000, 30}};
    for (const auto& [elapsed, delay] : shortCases)
        EXPECT_EQ(retryDelayForElapsed(shortSequence, elapsed), delay) << elapsed;

    Sequence errors({5, 30, 300, 600, 1800, 3600});
    const std::pair<double, double> errorCases[] = {
        {0, 5}, {5, 5}, {6, 30}, {35, 30}, {36, 300}, {335, 300}, {935, 600},
        {936, 1800}, {2735, 1800}, {6335, 3600}, {6336, 3600}, {100000, 3600},
    };
    for (const auto& [elapsed, delay] : errorCases)
        EXPECT_EQ(retryDelayForElapsed(errors, elapsed), delay) << elapsed;
}

TEST(PemmetSequence, CopyContinuesFromTheSamePositionOnItsOwn)
{
    Sequence s({1, 2, 3});
    s.nextObject();
    const auto copy = std::dynamic_pointer_cast<Sequence>(s.copy());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->nextObject(), 2);
    EXPECT_EQ(copy->nextObject(), 3);
    EXPECT_EQ(s.nextObject(), 2);
    EXPECT_TRUE(copy->isEqual(s));
    EXPECT_EQ(copy->hash(), s.hash());
    EXPECT_FALSE(s.isEqual(Sequence({1, 2, 3}, Sequence::Restart)));
    EXPECT_EQ(s.description(), QStringLiteral("(1, 2, 3) repeating the last"));
}
