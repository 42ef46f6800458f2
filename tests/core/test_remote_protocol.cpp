// Remote-drive wire format over the fake channel and its in-process host.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "byte_order.h"
#include "orvDbgCom.h"
#include "orvRemoteProtocol.h"
#include "support/remote_host.h"
#include "support/temp_folder.h"

namespace {

struct Receiver final : IOrvDbgComChannelSendCallback, IOrvDbgComChannelReceiveCallback {
    void AddRef() override {}
    void Release() override {}
    void OnSendComplete(bool ok) override { sent = ok ? 1 : -1; }
    void OnReceiveComplete(bool ok, unsigned int bytes) override {
        received = ok ? 1 : -1;
        this->bytes = bytes;
    }
    int sent = 0, received = 0;
    unsigned int bytes = 0;
};

// One exchange as the drive makes it: post the receive, then send from the same buffer.
struct Exchange {
    explicit Exchange(IOrvDbgComChannel* channel) : channel(channel) {}
    bool Run(uint32_t command, orvRemoteMessage m) {
        channel->ReceiveAsync(buffer.data(), m.replyBytes, &rx);
        channel->SendAsync(buffer.data(), m.requestBytes, &rx);
        orvDbgComService();
        return rx.received == 1 && orvRemoteDecodeReply(command, buffer.data(), rx.bytes, &reply);
    }
    IOrvDbgComChannel* channel;
    std::vector<unsigned char> buffer = std::vector<unsigned char>(ORV_REMOTE_BUFFER_SIZE);
    Receiver rx;
    orvRemoteReply reply{};
};

TEST(RemoteProtocol, WithoutAChannelLayerThereIsNoChannel) {
    IOrvDbgComChannel* channel = reinterpret_cast<IOrvDbgComChannel*>(1);
    orvDbgComTargetCreateChannel(0xE123, &channel, 0);
    EXPECT_EQ(channel, nullptr);
    orvDbgComService();
}

TEST(RemoteProtocol, OpenReadCloseAgainstTheHost) {
    TempFolder disc;
    std::string content(40000, '\0');
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
    disc.Write("data/big.bin", content);
    FakeRemoteChannel fake(disc.path());
    IOrvDbgComChannel* channel = nullptr;
    orvDbgComTargetCreateChannel(0xE123, &channel, 0);
    ASSERT_EQ(channel, &fake);

    Exchange x(channel);
    orvRemoteMessage open = orvRemoteEncodeOpen(x.buffer.data(), "data\\big.bin", 0, false);
    EXPECT_EQ(open.requestBytes, 272u);
    EXPECT_EQ(open.replyBytes, 12u);
    ASSERT_TRUE(x.Run(orvRemoteCommand_Open, open));
    EXPECT_EQ(x.reply.word1, 0u);  // the host's first handle
    EXPECT_EQ(x.reply.word2, 40000u);

    uint32_t count = 50000;
    orvRemoteMessage read = orvRemoteEncodeRead(x.buffer.data(), 0, 100, &count);
    EXPECT_EQ(count, ORV_REMOTE_MAX_DATA);
    EXPECT_EQ(read.requestBytes, 16u);
    EXPECT_EQ(read.replyBytes, 16u + ORV_REMOTE_MAX_DATA);
    ASSERT_TRUE(x.Run(orvRemoteCommand_Read, read));
    ASSERT_EQ(x.reply.dataBytes, ORV_REMOTE_MAX_DATA);
    EXPECT_EQ(0, std::memcmp(x.reply.data, content.data() + 100, ORV_REMOTE_MAX_DATA));

    ASSERT_TRUE(x.Run(orvRemoteCommand_Close, orvRemoteEncodeClose(x.buffer.data(), 0)));
    x.buffer.assign(x.buffer.size(), 0);
    ASSERT_TRUE(x.Run(orvRemoteCommand_Open, orvRemoteEncodeOpen(x.buffer.data(), "missing", 0, false)));
    EXPECT_EQ(x.reply.word1, ORV_REMOTE_FAILURE);
    channel->Release();
}

TEST(RemoteProtocol, RequestsCarryTheirFieldsLittleEndian) {
    std::vector<unsigned char> b(ORV_REMOTE_BUFFER_SIZE);
    orvRemoteMessage m = orvRemoteEncodeDestroy(b.data(), "a/b/c.txt");
    EXPECT_EQ(m.requestBytes, 264u);
    EXPECT_EQ(m.replyBytes, 8u);
    EXPECT_STREQ(reinterpret_cast<const char*>(b.data() + 4), "a\\b\\c.txt");
    m = orvRemoteEncodeOpen(b.data(), "x/y", 3, true);
    EXPECT_EQ(ReadLE32(b.data() + 4), 3u);
    EXPECT_EQ(ReadLE32(b.data() + 8), 1u);
    EXPECT_STREQ(reinterpret_cast<const char*>(b.data() + 12), "x/y");  // only destroy turns slashes
    const char data[] = "hello";
    uint32_t count = 5;
    m = orvRemoteEncodeWrite(b.data(), 7, 9, data, &count);
    EXPECT_EQ(m.requestBytes, 21u);
    EXPECT_EQ(ReadLE32(b.data()), 4u);
    EXPECT_EQ(ReadLE32(b.data() + 4), 7u);
    EXPECT_EQ(ReadLE32(b.data() + 8), 9u);
    EXPECT_EQ(ReadLE32(b.data() + 12), 5u);
    EXPECT_EQ(0, std::memcmp(b.data() + 16, "hello", 5));
    EXPECT_EQ(orvRemoteEncodeFindFirst(b.data(), "*.ocf").replyBytes, 272u);
    EXPECT_EQ(orvRemoteEncodeFindNext(b.data(), 4).requestBytes, 8u);
    EXPECT_EQ(orvRemoteEncodeFindClose(b.data(), 4).replyBytes, 8u);
    // A name that does not fit its field is never cut.
    std::string longName(ORV_REMOTE_NAME_FIELD, 'n');
    EXPECT_EQ(orvRemoteEncodeOpen(b.data(), longName.c_str(), 0, false).requestBytes, 0u);
    longName.pop_back();
    EXPECT_EQ(orvRemoteEncodeOpen(b.data(), longName.c_str(), 0, false).requestBytes, 272u);
}

TEST(RemoteProtocol, MalformedRepliesAreRefusedAndReadDataIsBoundedByWhatArrived) {
    std::vector<unsigned char> b(ORV_REMOTE_BUFFER_SIZE);
    orvRemoteReply r;
    WriteLE32(b.data(), orvRemoteCommand_Open);
    EXPECT_TRUE(orvRemoteDecodeReply(orvRemoteCommand_Open, b.data(), 12, &r));
    EXPECT_FALSE(orvRemoteDecodeReply(orvRemoteCommand_Open, b.data(), 11, &r));
    EXPECT_FALSE(orvRemoteDecodeReply(orvRemoteCommand_Open, b.data(), 13, &r));
    EXPECT_FALSE(orvRemoteDecodeReply(orvRemoteCommand_Close, b.data(), 4, &r));  // another command
    EXPECT_FALSE(orvRemoteDecodeReply(orvRemoteCommand_Open, b.data(), 0, &r));
    EXPECT_FALSE(orvRemoteDecodeReply(99, b.data(), 12, &r));

    WriteLE32(b.data(), orvRemoteCommand_Read);
    WriteLE32(b.data() + 4, 5000);  // claims more than arrived
    ASSERT_TRUE(orvRemoteDecodeReply(orvRemoteCommand_Read, b.data(), 16 + 100, &r));
    EXPECT_EQ(r.dataBytes, 100u);
    EXPECT_EQ(r.data, b.data() + 16);
    WriteLE32(b.data() + 4, 10);
    ASSERT_TRUE(orvRemoteDecodeReply(orvRemoteCommand_Read, b.data(), 16 + 100, &r));
    EXPECT_EQ(r.dataBytes, 10u);
    EXPECT_FALSE(orvRemoteDecodeReply(orvRemoteCommand_Read, b.data(), 15, &r));

    // An entry name without its zero is cut at its field.
    WriteLE32(b.data(), orvRemoteCommand_FindNext);
    std::memset(b.data() + 12, 'e', ORV_REMOTE_NAME_FIELD);
    ASSERT_TRUE(orvRemoteDecodeReply(orvRemoteCommand_FindNext, b.data(), 272, &r));
    EXPECT_EQ(std::strlen(r.name), ORV_REMOTE_NAME_FIELD - 1);
}

}  // namespace
