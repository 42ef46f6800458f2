// Message header, listener tree and filters.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "BErrHandler.h"
#include "BMsgMessage.h"
#include "BMsgMessageListener.h"
#include "BUtlBoid.h"

namespace {

typedef BUtlSmartPointer<BMsgMessage> MsgPtr;

MsgPtr MakeMessage(uint8_t player, uint8_t category, uint8_t message,
                   BMsgMessage::ERepFlags flag = BMsgMessage::REP_NONE) {
    return MsgPtr(new BMsgMessage(player, category, message, flag));
}

// Records every Process call into a shared log and runs an optional action inside it.
class Recorder : public BMsgMessageListener {
public:
    Recorder(const char* name, std::vector<std::string>* log, bool result = false)
        : BMsgMessageListener(BUtlString(name)), m_Log(log), m_Result(result), m_Tag(name) {}
    ~Recorder() override {
        if (m_Log) m_Log->push_back("~" + m_Tag);
    }
    bool Process(const BUtlSmartPointer<BMsgMessage>& msg) override {
        if (m_Log) m_Log->push_back(m_Tag);
        if (m_Action) {
            std::function<void()> action = m_Action;
            if (m_Once) m_Action = nullptr;
            action();
        }
        return m_Result || BMsgMessageListener::Process(msg);
    }
    // Runs action during the next delivery (or every one).
    void Do(std::function<void()> action, bool once = true) {
        m_Action = std::move(action);
        m_Once = once;
    }

private:
    std::vector<std::string>* m_Log;
    bool m_Result;
    std::string m_Tag;
    std::function<void()> m_Action;
    bool m_Once = true;
};

typedef BUtlSmartPointer<BMsgMessageListener> ListenerPtr;

struct Node {
    Recorder* raw;
    ListenerPtr ptr;
};

Node MakeNode(const char* name, std::vector<std::string>* log, bool result = false) {
    Recorder* r = new Recorder(name, log, result);
    return Node{r, ListenerPtr(r)};
}

std::string Joined(const std::vector<std::string>& log) {
    std::string out;
    for (const std::string& s : log) out += (out.empty() ? "" : " ") + s;
    return out;
}

}  // namespace

TEST(MessageHeader, SerialisesToTwoBytesAndBack) {
    struct Case {
        uint8_t player, category, message;
        BMsgMessage::ERepFlags flag;
        unsigned char byte0, byte1;
        uint8_t readPlayer;
    };
    const Case cases[] = {
        {1, 2, 3, BMsgMessage::REP_REPLICATE, 0x32, 0x11, 1},
        {BMsgMessage::NULLID, 4, 0, BMsgMessage::REP_NONE, 0x04, 0xF0, 15},
        {3, 9, 15, BMsgMessage::REP_TRACE, 0xF9, 0x35, 3},
    };
    for (const Case& c : cases) {
        unsigned char buffer[8] = {};
        BUtlBoid out(buffer, sizeof buffer, false);
        BMsgMessage(c.player, c.category, c.message, c.flag).WriteTo(out);
        ASSERT_EQ(out.GetSize(), 2u);
        EXPECT_EQ(buffer[0], c.byte0);
        EXPECT_EQ(buffer[1], c.byte1);

        BUtlBoid in(buffer, sizeof buffer, false, 2);
        BMsgMessage read(7, 7, 7, BMsgMessage::REP_NONE);
        read.ReadFrom(in);
        EXPECT_EQ(read.GetPlayerID(), c.readPlayer);
        EXPECT_EQ(read.GetCatagoryID(), c.category);
        EXPECT_EQ(read.GetMessageID(), c.message);
        EXPECT_EQ(read.GetReplicationFlag(), c.flag);

        // At the end of the stream nothing is read and the message stays as it is.
        read.ReadFrom(in);
        EXPECT_EQ(read.GetCatagoryID(), c.category);
        EXPECT_FALSE(in.IsBroken());
    }

    // In text mode the header travels as two hex tokens.
    char text[16] = {};
    BUtlBoid t(reinterpret_cast<unsigned char*>(text), sizeof text - 1, true);
    BMsgMessage(1, 2, 3, BMsgMessage::REP_REPLICATE).WriteTo(t);
    EXPECT_STREQ(text, "32 11 ");
}

TEST(MessageHeader, ClearCompareAndText) {
    BMsgMessage a(2, 5, 1, BMsgMessage::REP_REPLICATE);
    BMsgMessage b(2, 5, 1, BMsgMessage::REP_REPLICATE);
    EXPECT_TRUE(a.IsEqual(b));
    b.SetReplicationFlag(BMsgMessage::REP_NONE);
    EXPECT_FALSE(a.HasSameHeader(b));
    a.Clear();
    EXPECT_EQ(a.GetPlayerID(), BMsgMessage::NULLID);
    EXPECT_EQ(a.GetReplicationFlag(), BMsgMessage::REP_NONE);
    EXPECT_EQ(a.GetCatagoryID(), 5);
    EXPECT_EQ(a.GetMessageID(), 1);
    EXPECT_STREQ(a.ToHumanString().GetChars(), "BMsgMessage");
    EXPECT_STREQ(a.GetClassName(), "BMsgMessage");
}

TEST(ListenerTree, NewestFirstProcessThenPropagateAndResultsOred) {
    std::vector<std::string> log;
    {
        Node root = MakeNode("root", &log);
        Node a = MakeNode("a", &log, true);
        Node b = MakeNode("b", &log);
        Node c = MakeNode("c", &log);
        Node b1 = MakeNode("b1", &log);
        Node b2 = MakeNode("b2", &log);
        root.raw->AttachListener(a.ptr);
        root.raw->AttachListener(b.ptr);
        root.raw->AttachListener(c.ptr);
        b.raw->AttachListener(b1.ptr);
        b.raw->AttachListener(b2.ptr);

        EXPECT_TRUE(root.raw->Percieve(MakeMessage(0, 2, 1)));
        EXPECT_EQ(Joined(log), "root c b b2 b1 a");

        // A node whose Process handles the message still serves its children.
        log.clear();
        Node a1 = MakeNode("a1", &log);
        a.raw->AttachListener(a1.ptr);
        EXPECT_TRUE(a.raw->Percieve(MakeMessage(0, 2, 1)));
        EXPECT_EQ(Joined(log), "a a1");

        log.clear();
        EXPECT_FALSE(b.raw->Percieve(MakeMessage(0, 2, 1)));
        EXPECT_FALSE(c.raw->Propagate(MakeMessage(0, 2, 1)));
        EXPECT_EQ(Joined(log), "b b2 b1");  // Propagate alone skips the node's own Process

        log.clear();
        root.raw->RemoveListener(b.ptr);
        root.raw->RemoveListener(b1.ptr);  // not a child: nothing changes
        root.raw->AttachListener(c.ptr);   // attached twice: receives twice
        EXPECT_EQ(root.raw->GetListenerCount(), 3);
        root.raw->Percieve(MakeMessage(0, 2, 1));
        EXPECT_EQ(Joined(log), "root c c a a1");

        log.clear();
        root.raw->RemoveAllListeners();
        root.raw->Percieve(MakeMessage(0, 2, 1));
        EXPECT_EQ(Joined(log), "root");
        log.clear();
    }
    // Every node went away once its last holder let go.
    EXPECT_EQ(log.size(), 7u);
}

TEST(ListenerTree, FiltersHideTheirSubtree) {
    struct Case {
        uint8_t player, category, message;
        bool passes;
    };
    const uint8_t any = BMsgFilterListener::NULLFILTER;
    static_assert(BMsgFilterListener::NULLFILTER == 0xFF);
    struct FilterCase {
        uint8_t player, category, message;
        std::vector<Case> messages;
    };
    const FilterCase filters[] = {
        {any, any, any, {{0, 2, 1, true}, {3, 9, 0, true}, {BMsgMessage::NULLID, 0, 0, true}}},
        {any, 2, any, {{0, 2, 1, true}, {3, 2, 7, true}, {0, 3, 1, false}}},
        {1, any, 4, {{1, 2, 4, true}, {1, 5, 4, true}, {2, 2, 4, false}, {1, 2, 3, false}}},
        {any, 5, 1, {{0, 5, 1, true}, {0, 5, 2, false}}},
    };
    for (const FilterCase& f : filters) {
        std::vector<std::string> log;
        BMsgFilterListener* filter = new BMsgFilterListener(BUtlString("filter"), f.player, f.category, f.message);
        ListenerPtr filterPtr(filter);
        Node child = MakeNode("child", &log, true);
        Node grandchild = MakeNode("grandchild", &log);
        filter->AttachListener(child.ptr);
        child.raw->AttachListener(grandchild.ptr);
        for (const Case& m : f.messages) {
            log.clear();
            MsgPtr msg = MakeMessage(m.player, m.category, m.message);
            EXPECT_EQ(filter->DoesPass(msg), m.passes);
            EXPECT_EQ(filter->Percieve(msg), m.passes);
            EXPECT_EQ(Joined(log), m.passes ? "child grandchild" : "");
        }
        log.clear();
    }
}

TEST(ListenerTree, ChangesDuringDelivery) {
    // Children a, b, c, d attached in that order: served d c b a. The action runs inside c.
    struct Case {
        const char* what;
        std::function<void(Node& root, Node* nodes, Node& extra)> action;
        const char* first;   // log of the delivery that runs the action
        const char* second;  // log of the next delivery
    };
    const Case cases[] = {
        {"c removes itself", [](Node& root, Node* n, Node&) { root.raw->RemoveListener(n[2].ptr); },
         "d c b a", "d b a"},
        {"c removes the next child", [](Node& root, Node* n, Node&) { root.raw->RemoveListener(n[1].ptr); },
         "d c a", "d c a"},
        {"c removes the one served before it", [](Node& root, Node* n, Node&) { root.raw->RemoveListener(n[3].ptr); },
         "d c b a", "c b a"},
        {"c removes the last child", [](Node& root, Node* n, Node&) { root.raw->RemoveListener(n[0].ptr); },
         "d c b", "d c b"},
        {"c attaches a child", [](Node& root, Node*, Node& e) { root.raw->AttachListener(e.ptr); }, "d c b a",
         "e d c b a"},
        {"c removes all", [](Node& root, Node*, Node&) { root.raw->RemoveAllListeners(); }, "d c", ""},
        {"c removes all and attaches", [](Node& root, Node*, Node& e) {
             root.raw->RemoveAllListeners();
             root.raw->AttachListener(e.ptr);
         },
         "d c", "e"},
        {"c moves b to the front", [](Node& root, Node* n, Node&) {
             root.raw->RemoveListener(n[1].ptr);
             root.raw->AttachListener(n[1].ptr);
         },
         "d c a", "b d c a"},
        {"c delivers to the root again", [](Node& root, Node*, Node&) {
             EXPECT_FALSE(root.raw->Percieve(MakeMessage(0, 2, 1)));
             EXPECT_FALSE(root.raw->Propagate(MakeMessage(0, 2, 1)));
         },
         "d c b a", "d c b a"},
        {"c attaches the root below itself", [](Node& root, Node* n, Node&) { n[2].raw->AttachListener(root.ptr); },
         "d c b a", "d c b a"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> log;
        {
            Node root = MakeNode("root", nullptr);
            Node nodes[4] = {MakeNode("a", &log), MakeNode("b", &log), MakeNode("c", &log), MakeNode("d", &log)};
            Node extra = MakeNode("e", &log);
            for (Node& n : nodes) root.raw->AttachListener(n.ptr);
            Node* all = nodes;
            nodes[2].raw->Do([&] { c.action(root, all, extra); });
            root.raw->Propagate(MakeMessage(0, 2, 1));
            EXPECT_EQ(Joined(log), c.first) << c.what;
            log.clear();
            root.raw->Propagate(MakeMessage(0, 2, 1));
            EXPECT_EQ(Joined(log), c.second) << c.what;
            // Break any loop a case made so that everything is released.
            for (Node& n : nodes) n.raw->RemoveAllListeners();
            root.raw->RemoveAllListeners();
            log.clear();
        }
    }
}

TEST(ListenerTree, RemovedChildLivesUntilItReturns) {
    std::vector<std::string> log;
    Node root = MakeNode("root", &log);
    Recorder* child = new Recorder("child", &log);
    {
        ListenerPtr childPtr(child);
        root.raw->AttachListener(childPtr);
    }
    // The parent holds the only reference to the child, and drops it during the delivery.
    child->Do([&] {
        log.push_back("removing");
        root.raw->RemoveAllListeners();
        log.push_back("removed");
    });
    root.raw->Percieve(MakeMessage(0, 2, 1));
    EXPECT_EQ(Joined(log), "root child removing removed ~child");
}

TEST(ListenerTree, SelfAttachIsRefused) {
    std::vector<std::string> log;
    Node root = MakeNode("root", &log);
    root.raw->AttachListener(root.ptr);
    EXPECT_EQ(root.raw->GetListenerCount(), 0);
    root.raw->AttachListener(ListenerPtr());
    EXPECT_EQ(root.raw->GetListenerCount(), 0);
    EXPECT_FALSE(root.raw->Percieve(MsgPtr()));
    EXPECT_TRUE(log.empty());
}
