/*
 * Reduces the delivered messages to one running hash and can echo each as a line of text. For each
 * message Process hashes the class name, the player, the bytes the message streams and then the
 * fields found by VisitFields. MessageText uses the same field walk with another visitor, so the
 * text and the hash cover the same fields. Names and counts are kept in tables indexed by Slot.
 * The order of the hashing steps and of the fields is part of the result: changing either changes
 * the digests.
 */
#include "headless_trace.h"

#include <cinttypes>
#include <cstring>
#include <typeinfo>

#include "BMsgFactory.h"
#include "BMsgMessage.h"
#include "BMsgPlayframe.h"
#include "BMsgUserInput.h"
#include "BUtlBoid.h"

namespace zvplay {

namespace {

// A binary stream into the hash, byte for byte in order: writes gather in a room that is hashed
// when it is full and at the end (Flush).
class HashingBoid final : public BUtlBoid {
public:
    explicit HashingBoid(uint64_t* hash) : BUtlBoid(m_Room, sizeof m_Room, false), m_Out(hash) {}
    // Called with bytes that do not fit in the room. What the room holds is older and must be
    // hashed first; the new bytes then go straight into the hash, so a single write may be longer
    // than the room.
    BErrCode WriteOverflow(const unsigned char* bytes, unsigned int count) override {
        Flush();
        *m_Out = HashBytes(*m_Out, bytes, count);
        // Overflowing is the normal way to empty the room here, so the stream must not stay marked
        // as broken.
        SetBroken(false);
        return BErrCode(0);
    }
    // Hashes what the room holds and empties it.
    void Flush() {
        *m_Out = HashBytes(*m_Out, GetBuffer(), GetPosition());
        // Without going back to the start, the next Flush would hash the same bytes again.
        Seek(0);
    }

private:
    unsigned char m_Room[256];
    // Not owned. It must outlive the stream, and nobody else may update the hash while bytes wait
    // in the room.
    uint64_t* m_Out;
};

// The message as a T: at once for a message of class T itself, else as dynamic_cast finds it.
template <class T>
const T* As(const BMsgMessage& message) {
    // typeid gives the real class of the object behind the reference, so the static_cast is right
    // when the two are equal. A derived class takes the slower way below, and an unrelated one
    // gives null.
    if (typeid(message) == typeid(T)) return static_cast<const T*>(&message);
    return dynamic_cast<const T*>(&message);
}

// The slot of a class in the tables by id: category x 16 + message id, or the last slot.
constexpr int kOtherSlot = 256;
// Category 2 with id 8 gives slot 40, and category 4 with id 1 gives 65. The highest pair, 15 and
// 15, gives 255, so the shared last slot never collides with a real pair.
int Slot(const BMsgMessage& message) {
    const unsigned category = message.GetCatagoryID(), id = message.GetMessageID();
    return category < 16 && id < 16 ? static_cast<int>(category * 16 + id) : kOtherSlot;
}

// The registered class names by slot, found once the classes are registered: each class is made
// once from the factory by its name and its ids read back.
const char* const* ClassNames() {
    static const char* names[kOtherSlot + 1] = {};
    // Keeps copies of the names, because the table hands out pointers that must stay valid after
    // the factory's strings are out of reach.
    static std::string storage[kOtherSlot];
    static bool found = false;
    if (found) return names;
    BMsgFactory* factory = BMsgFactory::GetInstance();
    // Returns the empty table without setting found, so a later call tries again once classes are
    // registered.
    if (!factory || factory->GetNameCount() == 0) return names;
    found = true;
    for (int i = 0; i < factory->GetNameCount(); ++i) {
        const BUtlString& name = factory->GetNameAt(i);
        BUtlSmartPointer<BMsgMessage> msg = factory->CreateMessage(name);
        if (!msg.GetPtr()) continue;
        const int slot = Slot(*msg.GetPtr());
        // The last slot is shared by all classes with larger ids, so no single name would be right
        // for it.
        if (slot == kOtherSlot) continue;
        storage[slot] = name.GetChars();
        // If two registered classes have the same ids, the later one gives the slot its name.
        names[slot] = storage[slot].c_str();
    }
    return names;
}

// What a field walk hands on: numbers, times, texts, cells and lists of them.
class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;
    virtual void Number(const char* name, int64_t value) = 0;
    virtual void Bits(const char* name, uint32_t value) = 0;
    virtual void Real(const char* name, float value) = 0;
    virtual void Text(const char* name, const char* value) = 0;
    // A cell; type >= 0 for a mino of that type there.
    virtual void Cell(const char* name, int x, int y, int type = -1) = 0;
    // Each Begin needs its End. An empty name marks an element of a list, which is written without
    // "name=".
    virtual void Begin(const char* name) = 0;
    virtual void End() = 0;
};

// The fields of the classes that carry them outside the stream's body (the playframe messages
// send only their header) and of the user input; false for the other classes.
// Made for each kind of visitor, so that a final visitor's calls go to it directly.
template <class Visitor>
bool VisitFields(const BMsgMessage& message, Visitor& v) {
    // The ids choose the case and As then confirms the class, so a message with matching ids but
    // another class gives false. False is returned before any field is handed on, so a caller can
    // start its own output from nothing.
    const unsigned category = message.GetCatagoryID(), id = message.GetMessageID();
    if (category == 4 && id == 1) {
        const auto* input = As<BMsgUserInput>(message);
        if (!input) return false;
        v.Bits("pressed", input->pressed);
        v.Bits("held", input->held);
        return true;
    }
    if (category != 2) return false;
    switch (id) {
        case 1:
            if (const auto* m = As<BMsgPlayframeSetup>(message)) {
                v.Number("columns", m->columns);
                v.Number("rows", m->rows);
                v.Real("moveRate", m->moveRate);
                v.Real("turnRate", m->turnRate);
                return true;
            }
            return false;
        case 2:
            if (const auto* m = As<BMsgPlayframeCreate>(message)) {
                v.Number("environment", m->environment);
                v.Number("visible", m->visible);
                // Lists nest here: each group is a bracketed list of its own with its minos
                // inside, as in groups=[[id=5 alpha=255 at=(4,18) minos=[2@(0,0) 2@(1,0)]]].
                v.Begin("groups");
                for (int g = 0; g < m->groups.Size(); ++g) {
                    const BMsgPlayframeCreate::BlkGrp& group = m->groups[g];
                    v.Begin("");
                    v.Number("id", group.id);
                    v.Number("alpha", group.alpha);
                    v.Cell("at", group.position.x, group.position.y);
                    v.Begin("minos");
                    for (int i = 0; i < group.minos.Size(); ++i)
                        v.Cell("", group.minos[i].position.x, group.minos[i].position.y, group.minos[i].minoType);
                    v.End();
                    v.End();
                }
                v.End();
                return true;
            }
            return false;
        case 3:
            if (const auto* m = As<BMsgPlayframeSetPos>(message)) {
                v.Number("id", m->id);
                v.Cell("at", m->position.x, m->position.y);
                v.Number("rotation", m->rotation);
                v.Number("clockwise", m->clockwise);
                v.Number("active", m->active);
                v.Number("landed", m->landed);
                v.Number("hardDrop", m->hardDrop);
                v.Number("smooth", m->smooth);
                v.Number("bounce", m->bounce);
                return true;
            }
            return false;
        case 4:
            if (const auto* m = As<BMsgPlayframeMoveToPos>(message)) {
                v.Number("id", m->id);
                v.Cell("at", m->position.x, m->position.y);
                v.Number("rotation", m->rotation);
                v.Number("direction", m->direction);
                v.Real("time", m->time);
                v.Cell("pivot", m->pivot.x, m->pivot.y);
                return true;
            }
            return false;
        case 5:
            if (const auto* m = As<BMsgPlayframeMoveGrpRelative>(message)) {
                v.Cell("delta", m->delta.x, m->delta.y);
                v.Real("time", m->time);
                v.Begin("ids");
                for (int i = 0; i < m->ids.Size(); ++i) v.Number("", m->ids[i]);
                v.End();
                return true;
            }
            return false;
        case 6:
            if (const auto* m = As<BMsgPlayframeClear>(message)) {
                v.Number("kind", m->kind);
                v.Number("duration", m->duration);
                v.Begin("ids");
                // Of each cleared group only the id is handed on.
                for (int i = 0; i < m->groups.Size(); ++i) v.Number("", m->groups[i].id);
                v.End();
                return true;
            }
            return false;
        case 7:
            // There are no fields to hand on, but true still says that the class is known, so
            // MessageText does not fall back to the message's own form.
            return As<BMsgPlayframeDestroyAll>(message) != nullptr;
        case 8:
            if (const auto* m = As<BMsgZentriCustomEvent>(message)) {
                v.Text("name", m->name.GetChars());
                return true;
            }
            return false;
        case 9:
            if (const auto* m = As<BMsgPlayframeListPushPiece>(message)) {
                v.Number("list", m->list);
                v.Number("id", m->id);
                v.Number("visible", m->visible);
                return true;
            }
            return false;
        case 10:
            if (const auto* m = As<BMsgPlayframeListPopPiece>(message)) {
                v.Number("list", m->list);
                return true;
            }
            return false;
        case 12:
            if (const auto* m = As<BMsgPlayframeSetVisible>(message)) {
                v.Number("target", m->target);
                v.Number("id", m->id);
                v.Number("visible", m->visible);
                return true;
            }
            return false;
        // Ids without a case, 11 among them, are left to the stream's bytes in the hash and to
        // ToHumanString in the text.
        default:
            return false;
    }
}

// Folds each field into the hash; lists are bracketed, so that their lengths count.
class HashingVisitor final : public FieldVisitor {
public:
    // The field names are ignored, so relabelling a field changes the text but not the hash.
    explicit HashingVisitor(uint64_t* hash) : m_Hash(hash) {}
    void Number(const char*, int64_t value) override { *m_Hash = HashValue(*m_Hash, value); }
    void Bits(const char*, uint32_t value) override { *m_Hash = HashValue(*m_Hash, value); }
    void Real(const char*, float value) override {
        uint32_t bits;
        // Takes the exact bits, so values that print alike can still hash differently, as 0 and -0
        // do.
        std::memcpy(&bits, &value, sizeof bits);
        *m_Hash = HashValue(*m_Hash, bits);
    }
    // The ending zero is hashed too, which keeps neighbouring texts apart: "ab" and "c" differ
    // from "a" and "bc".
    void Text(const char*, const char* value) override {
        *m_Hash = HashBytes(*m_Hash, value, std::strlen(value) + 1);
    }
    void Cell(const char*, int x, int y, int type = -1) override {
        // A plain cell carries type -1, so it hashes differently from a mino of type 0 at the same
        // place.
        const int32_t cell[3] = {x, y, type};
        *m_Hash = HashBytes(*m_Hash, cell, sizeof cell);
    }
    void Begin(const char*) override { *m_Hash = HashValue(*m_Hash, '['); }
    void End() override { *m_Hash = HashValue(*m_Hash, ']'); }

private:
    uint64_t* m_Hash;
};

// Writes fields as "name=value" words: cells as (x,y), minos as type@(x,y), lists in brackets.
class TextVisitor final : public FieldVisitor {
public:
    explicit TextVisitor(zvtool::HostString* out) : m_Out(out) {}
    void Number(const char* name, int64_t value) override { Word(name, zvtool::ToHostString(value)); }
    void Bits(const char* name, uint32_t value) override {
        char text[16];
        std::snprintf(text, sizeof text, "0x%" PRIx32, value);
        Word(name, text);
    }
    void Real(const char* name, float value) override {
        // "%g" shows six significant digits, so the text can hide a small difference that the hash
        // sees.
        char text[32];
        std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
        Word(name, text);
    }
    void Text(const char* name, const char* value) override { Word(name, zvtool::HostString("\"") + value + "\""); }
    void Cell(const char* name, int x, int y, int type = -1) override {
        zvtool::HostString text = type >= 0 ? zvtool::ToHostString(type) + "@" : zvtool::HostString();
        text += "(" + zvtool::ToHostString(x) + "," + zvtool::ToHostString(y) + ")";
        Word(name, text);
    }
    void Begin(const char* name) override {
        Word(name, "[");
        // Set after Word, which clears it. It keeps the first element tight against the bracket:
        // "ids=[7 8]", not "ids=[ 7 8]".
        m_Open = true;
    }
    void End() override {
        *m_Out += "]";
        // Needed for an empty list, where no Word has cleared the flag; the next field would
        // otherwise follow "[]" without a space.
        m_Open = false;
    }

private:
    void Word(const char* name, const zvtool::HostString& value) {
        // A space goes before each word except the very first and the first in a list.
        if (!m_Out->empty() && !m_Open) *m_Out += ' ';
        m_Open = false;
        if (*name) *m_Out += zvtool::HostString(name) + "=";
        *m_Out += value;
    }

    zvtool::HostString* m_Out;
    bool m_Open = false;
};

}  // namespace

const char* MessageClassName(const BMsgMessage& message) {
    // The table is read by ids, not by the object's class. The message's own name serves only when
    // the slot has none.
    const char* name = ClassNames()[Slot(message)];
    return name ? name : message.GetClassName();
}

// A user input of player 0 reads, after its class name, " p0: pressed=0x10 held=0x0".
zvtool::HostString MessageText(const BMsgMessage& message) {
    const char* name = MessageClassName(message);
    zvtool::HostString line = zvtool::HostString(name) + " p" + zvtool::ToHostString(message.GetPlayerID());
    zvtool::HostString rest;
    TextVisitor fields(&rest);
    if (!VisitFields(message, fields)) {
        // The message's own form, without a class name it starts with.
        const BUtlString human = message.ToHumanString();
        const char* text = human.GetChars() ? human.GetChars() : "";
        // The text may start with the registered name or with the class's own, which can differ.
        // Only the first one that matches is removed.
        for (const char* prefix : {name, message.GetClassName()}) {
            const size_t length = std::strlen(prefix);
            if (std::strncmp(text, prefix, length) == 0) {
                text += length;
                break;
            }
        }
        while (*text == ':' || *text == ' ') ++text;
        rest = text;
    }
    // A message without fields ends after the player, with no colon.
    if (!rest.empty()) line += ": " + rest;
    return line;
}

// Fills the name table early if the classes are already registered; otherwise a later lookup does
// it.
MessageTrace::MessageTrace() : BMsgMessageListener(BUtlString("HeadlessTrace")) { ClassNames(); }

void MessageTrace::Reset() {
    // Back to the starting value, so that equal runs of messages after a Reset give equal hashes.
    // The echo settings are kept.
    m_Hash = kHashStart;
    m_Count = 0;
    for (uint64_t& count : m_Counts) count = 0;
}

// Classes that were not seen are left out. Slots without a name are added together under
// "BMsgMessage", hence the +=.
std::map<std::string, uint64_t> MessageTrace::GetCountsByClass() const {
    std::map<std::string, uint64_t> counts;
    const char* const* names = ClassNames();
    for (int slot = 0; slot <= kOtherSlot; ++slot)
        if (m_Counts[slot]) counts[names[slot] ? names[slot] : "BMsgMessage"] += m_Counts[slot];
    return counts;
}

// Returns false for a null message and for a traced one alike, so the result does not tell whether
// it was counted.
bool MessageTrace::Process(const BUtlSmartPointer<BMsgMessage>& msg) {
    const BMsgMessage* message = msg.GetPtr();
    if (!message) return false;
    const char* name = MessageClassName(*message);
    m_Hash = HashBytes(m_Hash, name, std::strlen(name) + 1);
    m_Hash = HashValue(m_Hash, message->GetPlayerID());
    HashingBoid boid(&m_Hash);
    message->WriteTo(boid);
    // Must come before the field walk, which writes to the same hash: bytes still waiting in the
    // room would otherwise be missing from it.
    boid.Flush();
    HashingVisitor fields(&m_Hash);
    // The result is not needed: for a class without a field walk, the name, player and streamed
    // bytes stand alone.
    VisitFields(*message, fields);
    ++m_Count;
    ++m_Counts[Slot(*message)];
    // After a failed write the echo stops, while hashing and counting go on. The echo comes after
    // the hash is updated and so has no part in it.
    if (m_Echo && m_EchoWritten) {
        const zvtool::HostString text = MessageText(*message);
        m_EchoWritten = std::fprintf(m_Echo, "%s\n", text.c_str()) >= 0;
    }
    return false;
}

}  // namespace zvplay
