// Channels: messages in order from several senders, Empty told apart from Closed,
// and a waiting receiver woken by the last sender leaving.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <thread>

#include "base/channel.h"

namespace {

TEST(Channel, EmptyUntilEverySenderIsGoneThenClosed) {
    auto [sender, receiver] = channel_new<int>();
    ChannelSender<int> second = sender;
    EXPECT_EQ(std::get<ChannelEmpty>(receiver.try_receive()), ChannelEmpty::Empty);
    EXPECT_TRUE(sender.send(1));
    EXPECT_TRUE(second.send(2));
    sender.reset();
    EXPECT_EQ(std::get<int>(receiver.try_receive()), 1);
    second.reset();
    // Messages sent before the last sender left are still delivered.
    EXPECT_EQ(std::get<int>(receiver.try_receive()), 2);
    EXPECT_EQ(std::get<ChannelEmpty>(receiver.try_receive()), ChannelEmpty::Closed);
}

TEST(Channel, ASendFailsOnceTheReceiverIsGone) {
    auto [sender, receiver] = channel_new<std::string>();
    { auto gone = std::move(receiver); }
    EXPECT_FALSE(sender.send("niemand"));
}

TEST(Channel, WaitingReceiverGetsTheMessageOrLearnsThatNoneWillCome) {
    auto [sender, receiver] = channel_new<int>();
    std::thread worker([s = std::move(sender)]() mutable {
        s.send(7);
        s.reset();
    });
    EXPECT_EQ(receiver.receive(), 7);
    EXPECT_EQ(receiver.receive(), std::nullopt);
    worker.join();
}

TEST(Channel, ACopyOfAnEmptySenderIsEmptyToo) {
    auto [sender, receiver] = channel_new<int>();
    sender.reset();
    const ChannelSender<int> copy = sender;
    EXPECT_FALSE(copy.send(1));
    EXPECT_FALSE(copy.is_open());
    const ChannelSender<int> never;
    const ChannelSender<int> copy_of_never = never;
    EXPECT_FALSE(copy_of_never.send(1));
    EXPECT_EQ(std::get<ChannelEmpty>(receiver.try_receive()), ChannelEmpty::Closed);
}

TEST(Channel, ABoundedChannelDropsTheOldestAndCountsThem) {
    // A producer far ahead of its receiver: a million sends leave the newest few.
    auto [sender, receiver] = channel_new_bounded<int>(8);
    for (int i = 0; i < 1'000'000; ++i) ASSERT_TRUE(sender.send(i));
    std::deque<int> taken;
    EXPECT_EQ(receiver.drain_into(taken), 1'000'000u - 8u);
    EXPECT_EQ(taken, (std::deque<int>{999'992, 999'993, 999'994, 999'995, 999'996, 999'997, 999'998, 999'999}));
    // The count starts again after each drain; a channel with room drops nothing.
    EXPECT_TRUE(sender.send(7));
    EXPECT_EQ(receiver.drain_into(taken), 0u);
    EXPECT_EQ(taken.back(), 7);
}

TEST(Channel, ABoundedChannelKeepsWhatItIsToldToKeepButStaysBounded) {
    // One message that must arrive, deep in a flood: it survives, the bound holds.
    auto [sender, receiver] = channel_new_bounded<int>(8, SIZE_MAX, {}, [](const int& v) { return v == 5; });
    for (int i = 0; i < 1'000'000; ++i) ASSERT_TRUE(sender.send(i));
    std::deque<int> taken;
    receiver.drain_into(taken);
    EXPECT_EQ(taken, (std::deque<int>{5, 999'993, 999'994, 999'995, 999'996, 999'997, 999'998, 999'999}));
    // A flood of nothing but kept messages still costs a bounded queue.
    for (int i = 0; i < 1'000; ++i) ASSERT_TRUE(sender.send(5));
    taken.clear();
    receiver.drain_into(taken);
    EXPECT_EQ(taken.size(), 8u);
}

TEST(Channel, ABoundedChannelAlsoHoldsItsWeightAndAlwaysTakesTheNewest) {
    auto [sender, receiver] = channel_new_bounded<std::string>(100, 10, [](const std::string& s) { return s.size(); });
    for (const char* text : {"aaaa", "bbbb", "cc"}) ASSERT_TRUE(sender.send(text));
    // "dddd" does not fit beside all three: the oldest goes.
    ASSERT_TRUE(sender.send("dddd"));
    // One heavier than the bound replaces everything, rather than being lost.
    std::deque<std::string> taken;
    EXPECT_EQ(receiver.drain_into(taken), 1u);
    EXPECT_EQ(taken, (std::deque<std::string>{"bbbb", "cc", "dddd"}));
    ASSERT_TRUE(sender.send("x"));
    ASSERT_TRUE(sender.send(std::string(50, 'y')));
    taken.clear();
    EXPECT_EQ(receiver.drain_into(taken), 1u);
    EXPECT_EQ(taken, (std::deque<std::string>{std::string(50, 'y')}));
    // Taken one by one, the room comes back as well.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(sender.send("ab"));
    EXPECT_EQ(std::get<std::string>(receiver.try_receive()), "ab");
    ASSERT_TRUE(sender.send("ab"));
    taken.clear();
    EXPECT_EQ(receiver.drain_into(taken), 0u);
    EXPECT_EQ(taken.size(), 5u);
}

}  // namespace

