#include "listen/community_decoder.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "ber/ber_primitives.h"
#include "ber/tag_codes.h"
#include "message/vb_pair.h"
#include "values/counter64_varbind.h"
#include "values/counter_varbind.h"
#include "values/gauge_varbind.h"
#include "values/int_varbind.h"
#include "values/ipaddr_varbind.h"
#include "values/oid_varbind.h"
#include "values/opaque_varbind.h"
#include "values/scalar_varbind.h"
#include "values/string_varbind.h"
#include "values/timetick_varbind.h"

namespace kestrune {

namespace {

using Bytes = std::span<const std::uint8_t>;

// One received element: its tag, its length field and its contents, all inside the datagram.
struct Element {
    std::uint8_t tag = 0;
    const std::uint8_t* lengthField = nullptr;
    Bytes contents;
    Bytes whole;
};

// A bounded view over received bytes. A read succeeds and moves past one element that lies
// wholly inside the view, or fails and leaves the view as it was.
class Reader {
  public:
    explicit Reader(Bytes bytes) : mCursor(bytes.data()), mEnd(bytes.data() + bytes.size()) {}

    bool AtEnd() const { return mCursor == mEnd; }

    [[nodiscard]] bool Read(Element& element) {
        if (mCursor == mEnd) return false;
        const std::uint8_t tag = *mCursor;
        // Tags above 30 take more bytes; SNMP has none.
        if ((tag & 0x1F) == 0x1F) return false;
        const unsigned char* in = mCursor + 1;
        long length = 0;
        if (!decodeLength(in, mEnd, &length)) return false;
        if (static_cast<std::size_t>(mEnd - in) < static_cast<std::size_t>(length)) return false;
        element.tag = tag;
        element.lengthField = mCursor + 1;
        element.contents = Bytes(in, static_cast<std::size_t>(length));
        element.whole = Bytes(mCursor, static_cast<std::size_t>(in + length - mCursor));
        mCursor = in + length;
        return true;
    }
    [[nodiscard]] bool Read(std::uint8_t expected, Element& element) {
        const std::uint8_t* before = mCursor;
        if (!Read(element)) return false;
        if (element.tag == expected) return true;
        mCursor = before;
        return false;
    }
    // A constructed element; `inner` covers exactly its contents.
    [[nodiscard]] bool Enter(std::uint8_t expected, Reader& inner) {
        Element element;
        if (!Read(expected, element)) return false;
        inner = Reader(element.contents);
        return true;
    }
    // An INTEGER held in 32 bits: 1 to 4 content bytes.
    [[nodiscard]] bool ReadInt32(std::int32_t& value, Element* whole = nullptr) {
        const std::uint8_t* before = mCursor;
        Element element;
        if (!Read(tag::kInteger, element) || element.contents.empty() ||
            element.contents.size() > 4) {
            mCursor = before;
            return false;
        }
        const unsigned char* in = element.contents.data();
        value = ComputeIntValue(in, static_cast<unsigned int>(element.contents.size()));
        if (whole != nullptr) *whole = element;
        return true;
    }

  private:
    const std::uint8_t* mCursor;
    const std::uint8_t* mEnd;
};

// Contents of an OBJECT IDENTIFIER that names something: at least one byte, every
// sub-identifier in its shortest base-128 form and within 32 bits, the last byte complete,
// at most 128 sub-identifiers.
bool validOidContents(Bytes contents) {
    if (contents.empty()) return false;
    std::size_t count = 1;  // the first byte carries two sub-identifiers
    std::uint64_t value = 0;
    bool starting = true;
    for (const std::uint8_t b : contents) {
        if (starting && b == 0x80) return false;
        value = (value << 7) | (b & 0x7F);
        if (value > 0xFFFFFFFFu) return false;
        starting = (b & 0x80) == 0;
        if (starting) {
            ++count;
            value = 0;
        }
    }
    return starting && count <= 128;
}

// An unsigned 32-bit type: 1 to 4 bytes, or 5 whose first is 0 (the sign byte of 2^31 and
// above). Values sent in a negative form are taken as the 32-bit pattern they encode, as
// long-standing senders write 4294967295 as FF FF FF FF.
bool validUnsigned(Bytes contents, std::size_t bytes) {
    return !contents.empty() &&
           (contents.size() < bytes + 1 || (contents.size() == bytes + 1 && contents[0] == 0));
}

// The rule of the library's text display: printable characters, CR, LF and tab, and a single
// NUL as the last byte.
bool showsAsText(Bytes contents) {
    for (std::size_t i = 0; i < contents.size(); ++i) {
        const std::uint8_t b = contents[i];
        const bool text = (b >= 0x20 && b <= 0x7E) || b == '\r' || b == '\n' || b == '\t';
        if (!text && !(b == 0 && i + 1 == contents.size())) return false;
    }
    return true;
}

// Shown as the sender shows a value it was given in hex: type OctetString and the hex
// digits, so that the same bytes look the same at both ends.
std::unique_ptr<StringVarbind> hexString(Bytes contents) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex = "x";
    for (const std::uint8_t b : contents) {
        hex += kDigits[b >> 4];
        hex += kDigits[b & 0x0F];
    }
    return std::make_unique<StringVarbind>(hex.c_str(), 0);
}

// A value that only names a condition: NULL (05 00) and the SNMPv2 exceptions. The library
// has no class for them, so they are held as empty Opaque values that show their own name.
class MarkerVarbind : public OpaqueVarbind {
  public:
    explicit MarkerVarbind(const char* name) { TypeString(name); }
};

const char* markerName(std::uint8_t tag) {
    switch (tag) {
        case tag::kNull:
            return "Null";
        case 0x80:
            return "NoSuchObject";
        case 0x81:
            return "NoSuchInstance";
        case 0x82:
            return "EndOfMibView";
        default:
            return nullptr;
    }
}

// Makes the library's value for one received element, read by the value's own bounded
// decoder over exactly the element; null when the type is unknown or the size impossible.
std::unique_ptr<Varbind> makeValue(const Element& element) {
    const Bytes c = element.contents;
    const unsigned char* cursor = element.lengthField;
    const unsigned char* const end = c.data() + c.size();
    std::unique_ptr<Varbind> value;
    switch (element.tag) {
        case tag::kInteger:
            if (c.empty() || c.size() > 4) return nullptr;
            value = std::make_unique<IntVarbind>(cursor, end);
            break;
        case tag::kOctetString:
            if (!showsAsText(c)) return hexString(c);
            value = std::make_unique<StringVarbind>(cursor, end);
            break;
        case tag::kObjectId:
            if (!validOidContents(c)) return nullptr;
            value = std::make_unique<OidVarbind>(cursor, end);
            break;
        case tag::kIpAddress:
            if (c.size() != 4) return nullptr;
            value = std::make_unique<IpAddrVarbind>(cursor, end);
            break;
        case tag::kCounter:
            if (!validUnsigned(c, 4)) return nullptr;
            value = std::make_unique<CounterVarbind>(cursor, end);
            break;
        case tag::kGauge:
            if (!validUnsigned(c, 4)) return nullptr;
            value = std::make_unique<GaugeVarbind>(cursor, end);
            break;
        case tag::kTimeTicks:
            if (!validUnsigned(c, 4)) return nullptr;
            value = std::make_unique<TimetickVarbind>(cursor, end);
            break;
        case tag::kCounter64:
            if (!validUnsigned(c, 8)) return nullptr;
            value = std::make_unique<Counter64Varbind>(cursor, end);
            break;
        case tag::kOpaque:
            value = std::make_unique<OpaqueVarbind>(cursor, end);
            break;
        default: {
            const char* name = markerName(element.tag);
            if (name == nullptr || !c.empty()) return nullptr;
            return std::make_unique<MarkerVarbind>(name);
        }
    }
    // Each decoder must have taken exactly the element, no more, no less.
    if (value->Malformed() || cursor != end) return nullptr;
    return value;
}

CommunityOutcome readBindings(Reader& pdu, Element& listElement, Packet& packet) {
    if (!pdu.Read(tag::kSequence, listElement)) return CommunityOutcome::kMalformed;
    if (!pdu.AtEnd()) return CommunityOutcome::kMalformed;
    Reader list(listElement.contents);
    while (!list.AtEnd()) {
        Reader binding(Bytes{});
        Element name;
        Element data;
        if (!list.Enter(tag::kSequence, binding) || !binding.Read(tag::kObjectId, name) ||
            !binding.Read(data) || !binding.AtEnd()) {
            return CommunityOutcome::kMalformed;
        }
        if (!validOidContents(name.contents)) return CommunityOutcome::kBadValue;
        std::unique_ptr<Varbind> nameValue = makeValue(name);
        std::unique_ptr<Varbind> value = makeValue(data);
        if (!nameValue || !value) return CommunityOutcome::kBadValue;
        packet.Add(new VbPair(static_cast<OidVarbind*>(nameValue.release()), value.release()));
    }
    return CommunityOutcome::kOk;
}

CommunityOutcome readV1Trap(Reader& pdu, CommunityNotification& out) {
    Packet& packet = *out.packet;
    Element enterprise;
    Element agent;
    Element stamp;
    std::int32_t generic = 0;
    std::int32_t specific = 0;
    if (!pdu.Read(tag::kObjectId, enterprise) || !pdu.Read(tag::kIpAddress, agent) ||
        !pdu.ReadInt32(generic) || !pdu.ReadInt32(specific) || !pdu.Read(tag::kTimeTicks, stamp)) {
        return CommunityOutcome::kMalformed;
    }
    const std::unique_ptr<Varbind> enterpriseValue = makeValue(enterprise);
    const std::unique_ptr<Varbind> agentValue = makeValue(agent);
    const std::unique_ptr<Varbind> stampValue = makeValue(stamp);
    if (!enterpriseValue || !agentValue || !stampValue) return CommunityOutcome::kBadValue;
    packet.SenderOID(enterpriseValue->Printable());
    packet.SenderIP(agentValue->Printable());
    packet.GenericTrapType(generic);
    packet.SpecificTrapType(specific);
    packet.TimeTicks(static_cast<const ScalarVarbind&>(*stampValue).Value());
    Element list;
    return readBindings(pdu, list, packet);
}

CommunityOutcome readV2Notification(Reader& pdu, CommunityNotification& out) {
    Packet& packet = *out.packet;
    Element requestId;
    std::int32_t status = 0;
    std::int32_t index = 0;
    if (!pdu.ReadInt32(out.requestId, &requestId) || !pdu.ReadInt32(status) ||
        !pdu.ReadInt32(index)) {
        return CommunityOutcome::kMalformed;
    }
    out.requestIdElement = requestId.whole;
    packet.RequestId(out.requestId);
    packet.ErrorStatus(status);
    packet.ErrorIndex(index);
    Element list;
    const CommunityOutcome outcome = readBindings(pdu, list, packet);
    out.bindingsElement = list.whole;
    return outcome;
}

}  // namespace

const char* communityOutcomeText(CommunityOutcome outcome) {
    switch (outcome) {
        case CommunityOutcome::kOk:
            return "ok";
        case CommunityOutcome::kMalformed:
            return "malformed message";
        case CommunityOutcome::kTrailingBytes:
            return "bytes after the message";
        case CommunityOutcome::kUnsupportedVersion:
            return "unsupported version";
        case CommunityOutcome::kNotNotification:
            return "not a notification";
        case CommunityOutcome::kBadValue:
            return "value of an unknown type or impossible size";
    }
    return "?";
}

CommunityOutcome decodeCommunityNotification(Bytes datagram, CommunityNotification& out) {
    Reader whole(datagram);
    Reader message(Bytes{});
    if (!whole.Enter(tag::kSequence, message)) return CommunityOutcome::kMalformed;
    if (!whole.AtEnd()) return CommunityOutcome::kTrailingBytes;
    std::int32_t version = 0;
    Element community;
    if (!message.ReadInt32(version) || !message.Read(tag::kOctetString, community)) {
        return CommunityOutcome::kMalformed;
    }
    if (version != 0 && version != 1) return CommunityOutcome::kUnsupportedVersion;
    Element pduElement;
    if (!message.Read(pduElement) || !message.AtEnd()) return CommunityOutcome::kMalformed;
    const std::uint8_t type = pduElement.tag;
    const bool notification =
        version == 0 ? type == tag::kV1Trap : type == tag::kV2Trap || type == tag::kInformRequest;
    if (!notification) {
        // A PDU of another kind, or a Trap-PDU in the wrong version.
        const bool known = type >= tag::kGetRequest && type <= 0xA8;
        return known ? CommunityOutcome::kNotNotification : CommunityOutcome::kMalformed;
    }

    out.version = version;
    out.pduType = type;
    out.community = community.contents;
    out.packet = std::make_unique<Packet>(type, static_cast<unsigned int>(version));
    const unsigned char* cursor = community.lengthField;
    auto communityValue = std::make_unique<StringVarbind>(
        cursor, community.contents.data() + community.contents.size());
    out.packet->Community(communityValue.release());

    Reader pdu(pduElement.contents);
    const CommunityOutcome outcome =
        version == 0 ? readV1Trap(pdu, out) : readV2Notification(pdu, out);
    if (outcome != CommunityOutcome::kOk) out.packet.reset();
    return outcome;
}

void showBinaryStringsAsHex(Packet& packet) {
    VarbindList* list = packet.VbList();
    for (VbPair* pair = list != nullptr ? list->FirstVbPair() : nullptr; pair != nullptr;
         pair = pair->Next()) {
        const Varbind* value = pair->VarBind();
        if (value == nullptr || value->Type() != tag::kOctetString) continue;
        const ByteString& contents = static_cast<const StringVarbind*>(value)->Contents();
        const Bytes bytes(contents.data(), contents.size());
        if (!showsAsText(bytes)) pair->VarBind(hexString(bytes).release());
    }
}

std::vector<std::uint8_t> informResponse(const CommunityNotification& inform) {
    static constexpr std::uint8_t kVersion[] = {tag::kInteger, 1, 1};
    static constexpr std::uint8_t kNoError[] = {tag::kInteger, 1, 0, tag::kInteger, 1, 0};
    std::vector<std::uint8_t> communityElement(1 + 5 + inform.community.size());
    {
        unsigned char* cursor = communityElement.data();
        *cursor++ = tag::kOctetString;
        encodeLength(cursor, static_cast<long>(inform.community.size()));
        cursor = std::copy(inform.community.begin(), inform.community.end(), cursor);
        communityElement.resize(static_cast<std::size_t>(cursor - communityElement.data()));
    }
    const std::size_t pduContent =
        inform.requestIdElement.size() + sizeof kNoError + inform.bindingsElement.size();
    const std::size_t pduSize =
        1 + calculateTotalLengthLength(static_cast<unsigned>(pduContent)) + pduContent;
    const std::size_t messageContent = sizeof kVersion + communityElement.size() + pduSize;
    std::vector<std::uint8_t> bytes(
        1 + calculateTotalLengthLength(static_cast<unsigned>(messageContent)) + messageContent);
    unsigned char* cursor = bytes.data();
    *cursor++ = tag::kSequence;
    encodeLength(cursor, static_cast<long>(messageContent));
    cursor = std::copy(std::begin(kVersion), std::end(kVersion), cursor);
    cursor = std::copy(communityElement.begin(), communityElement.end(), cursor);
    *cursor++ = tag::kGetResponse;
    encodeLength(cursor, static_cast<long>(pduContent));
    cursor = std::copy(inform.requestIdElement.begin(), inform.requestIdElement.end(), cursor);
    cursor = std::copy(std::begin(kNoError), std::end(kNoError), cursor);
    std::copy(inform.bindingsElement.begin(), inform.bindingsElement.end(), cursor);
    return bytes;
}

}  // namespace kestrune
