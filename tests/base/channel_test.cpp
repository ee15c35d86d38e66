// Channels: messages in order from several senders, Empty told apart from Closed,
// and a waiting receiver woken by the last sender leaving.
#include <gtest/gtest.h>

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

}  // namespace
