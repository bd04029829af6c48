#include "message/packet.h"

#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

#include "ber/ber_primitives.h"
#include "ber/tag_codes.h"
#include "message/pdu_factory.h"
#include "values/decimal_text.h"
#include "values/oid_varbind.h"
#include "values/timetick_varbind.h"

namespace kestrune {

const char* const gVersionNumber = "2.95.07";

namespace {
constexpr const char* kNoPair = "NULL";

bool isV2Notification(unsigned char type) {
    return type == tag::kInformRequest || type == tag::kV2Trap;
}
}  // namespace

Packet::Packet()
    : mCommunity(std::make_unique<StringVarbind>("public")),
      mList(std::make_unique<VarbindList>()) {}

Packet::Packet(unsigned int pduType, unsigned int version) : Packet() {
    mVersion = std::make_unique<IntVarbind>(static_cast<int>(version));
    Type(pduType);
}

Packet::~Packet() = default;

void Packet::Type(unsigned int code) {
    mTypeCode = code;
    // A code without a PDU class is recorded only; the PDU held stays.
    if (std::unique_ptr<Pdu> pdu = makePdu(code)) mPdu = std::move(pdu);
}

unsigned char Packet::Type() const {
    return mPdu ? mPdu->Type() : 0xFF;
}

void Packet::pdu(Pdu* pdu) {
    mPdu.reset(pdu);
}

int Packet::Version() const {
    if (!mVersion) throw 0;
    return static_cast<int>(mVersion->Value());
}
void Packet::Version(int version) {
    // Nothing outside the message holds its version value, so it takes the number in place.
    if (mVersion) {
        mVersion->Value(static_cast<unsigned long>(version));
    } else {
        mVersion = std::make_unique<IntVarbind>(version);
    }
}
void Packet::Version(IntVarbind* version) {
    mVersion.reset(version);
}

const char* Packet::Community() const {
    return mCommunity ? mCommunity->Value() : nullptr;
}
void Packet::Community(const char* text) {
    // Nothing outside the message holds its community value, so it takes the text in place.
    if (mCommunity) {
        mCommunity->Value(text);
    } else {
        mCommunity = std::make_unique<StringVarbind>(text);
    }
}
void Packet::Community(StringVarbind* community) {
    mCommunity.reset(community);
}

void Packet::VbList(VarbindList* list) {
    mList.reset(list);
}

void Packet::Add(VbPair* pair) {
    if (mList) mList->Add(pair);
}

int Packet::VbListLength() const {
    int count = 0;
    if (mList) {
        for (const VbPair* pair = mList->FirstVbPair(); pair; pair = pair->Next()) ++count;
    }
    return count;
}

VbPair* Packet::GetVbNumber(int position) const {
    if (!mList || position < 1) return nullptr;
    VbPair* pair = mList->FirstVbPair();
    for (int i = 1; pair && i < position; ++i) pair = pair->Next();
    return pair;
}

const char* Packet::VbOID(int position) const {
    const VbPair* pair = GetVbNumber(position);
    return pair && pair->OIDVarbind() ? pair->OIDVarbind()->Printable() : kNoPair;
}

const char* Packet::VbType(int position) const {
    const VbPair* pair = GetVbNumber(position);
    return pair && pair->VarBind() ? pair->VarBind()->TypeString() : kNoPair;
}

const char* Packet::VbData(int position) const {
    const VbPair* pair = GetVbNumber(position);
    return pair && pair->VarBind() ? pair->VarBind()->Printable() : kNoPair;
}

int Packet::RequestId() const {
    return mPdu ? mPdu->RequestId() : 0;
}
int Packet::ErrorIndex() const {
    return mPdu ? mPdu->ErrorIndex() : 0;
}
int Packet::ErrorStatus() const {
    return mPdu ? mPdu->ErrorStatus() : 0;
}
unsigned long Packet::TimeTicks() const {
    return mPdu ? mPdu->TimeTicks() : 0;
}
const char* Packet::SenderIP() const {
    return mPdu ? mPdu->SenderIP() : nullptr;
}

int Packet::GenericTrapType() const {
    if (!mPdu) return 0;
    // An SNMPv2 notification is always enterprise-specific in trap terms.
    if (isV2Notification(mPdu->Type())) return 6;
    return mPdu->GenericTrapType();
}

int Packet::SpecificTrapType() const {
    if (!mPdu) return 0;
    if (!isV2Notification(mPdu->Type())) return mPdu->SpecificTrapType();
    // The last arc of the trap OID, the second binding's value.
    const std::string_view trapOid = VbData(2);
    const std::size_t dot = trapOid.rfind('.');
    return dot == std::string_view::npos ? 0 : readInt32(trapOid.substr(dot + 1));
}

const char* Packet::SenderOID() const {
    if (!mPdu) return nullptr;
    if (!isV2Notification(mPdu->Type())) return mPdu->SenderOID();
    if (VbListLength() > 1 && std::strcmp(VbType(2), "OID") == 0) return VbData(2);
    return nullptr;
}

void Packet::RequestId(int id) {
    if (mPdu) mPdu->RequestId(id);
}
void Packet::ErrorIndex(int index) {
    if (mPdu) mPdu->ErrorIndex(index);
}
void Packet::ErrorStatus(int status) {
    if (mPdu) mPdu->ErrorStatus(status);
}
void Packet::GenericTrapType(int type) {
    if (mPdu) mPdu->GenericTrapType(type);
}
void Packet::SpecificTrapType(int type) {
    if (mPdu) mPdu->SpecificTrapType(type);
}
void Packet::TimeTicks(unsigned long ticks) {
    if (mPdu) mPdu->TimeTicks(ticks);
}
void Packet::SenderIP(const char* text) {
    if (mPdu) mPdu->SenderIP(text);
}
void Packet::SenderOID(const char* text) {
    if (mPdu) mPdu->SenderOID(text);
}

void Packet::AddV2TrapVarbinds(unsigned long ticks, const char* senderOid, int generic,
                               int specific) {
    if ((mTypeCode != tag::kV2Trap && mTypeCode != tag::kInformRequest) || !mList) return;
    // The names and the standard trap identifiers are fixed: their contents are written here
    // as they encode, rather than read from dotted text on every call.
    static constexpr std::uint8_t kSysUpTime[] = {0x2B, 6, 1, 2, 1, 1, 3, 0};  // 1.3.6.1.2.1.1.3.0
    static constexpr std::uint8_t kSnmpTrapOid[] = {0x2B, 6, 1, 6, 3, 1, 1, 4, 1, 0};  // ...4.1.0
    auto upTime =
        std::make_unique<VbPair>(OidVarbind::FromContents(kSysUpTime, sizeof kSysUpTime).release(),
                                 new TimetickVarbind(ticks));
    // The standard mapping of SNMPv1 trap parameters onto snmpTrapOID.0: a generic trap 0..5
    // is one of the standard traps, 1.3.6.1.6.3.1.1.5.(generic + 1); anything else is
    // enterprise-specific, the sender's OID followed by .0. and the specific type.
    std::unique_ptr<OidVarbind> trapOid;
    if (generic >= 0 && generic <= 5) {
        const std::uint8_t standard[] = {
            0x2B, 6, 1, 6, 3, 1, 1, 5, static_cast<std::uint8_t>(generic + 1)};
        trapOid = OidVarbind::FromContents(standard, sizeof standard);
    } else {
        char suffix[16] = ".0.";
        const auto end = std::to_chars(suffix + 3, suffix + sizeof suffix, specific).ptr;
        const std::string_view sender = senderOid ? senderOid : "";
        const auto suffixLength = static_cast<std::size_t>(end - suffix);
        // The usual sender identifier is joined in a buffer on the stack; a long one on the heap.
        char joined[160];
        std::string longText;
        char* text = joined;
        if (sender.size() + suffixLength >= sizeof joined) {
            longText.resize(sender.size() + suffixLength);
            text = longText.data();
        }
        std::memcpy(text, sender.data(), sender.size());
        std::memcpy(text + sender.size(), suffix, suffixLength);
        text[sender.size() + suffixLength] = '\0';
        trapOid = std::make_unique<OidVarbind>(text);
    }
    auto trap = std::make_unique<VbPair>(
        OidVarbind::FromContents(kSnmpTrapOid, sizeof kSnmpTrapOid).release(), trapOid.release());
    VbPair* previous = mList->AddFirst(upTime.release());
    mList->Add(trap.release());
    mList->Add(previous);
}

unsigned int Packet::PduLength(unsigned int listContent) const {
    return static_cast<unsigned int>(mPdu->Length()) +
           (mList ? 1 + calculateTotalLengthLength(listContent) + listContent : 0u);
}

unsigned int Packet::LengthFor(unsigned int pduLength) const {
    unsigned int length = (mVersion ? static_cast<unsigned int>(mVersion->Length()) : 0u) +
                          (mCommunity ? static_cast<unsigned int>(mCommunity->Length()) : 0u);
    // A message without a PDU is written as its header, version and community alone.
    if (mPdu) length += 1 + calculateTotalLengthLength(pduLength) + pduLength;
    return length;
}

int Packet::Length() const {
    return static_cast<int>(LengthFor(mPdu ? PduLength(ListContentLength()) : 0));
}

unsigned int Packet::ListContentLength() const {
    return mList ? mList->ContentLength() : 0;
}

unsigned int Packet::TotalLength() const {
    const auto l = static_cast<unsigned int>(Length());
    return 1 + calculateTotalLengthLength(l) + l;
}

unsigned int Packet::PduTotalLength() const {
    if (!mPdu) return 0;
    const unsigned int pduLength = PduLength(ListContentLength());
    return 1 + calculateTotalLengthLength(pduLength) + pduLength;
}

void Packet::BuildPdu(unsigned char*& cursor) const {
    if (!mPdu) return;
    const unsigned int listContent = ListContentLength();
    *cursor++ = mPdu->Type();
    encodeLength(cursor, PduLength(listContent));
    mPdu->Build(cursor);
    if (mList) mList->Build(cursor, listContent);
}

void Packet::Build(unsigned char*& start) const {
    // Writes through a copy: the caller's cursor stays on the message's first byte.
    unsigned char* cursor = start;
    // The bindings are measured once, and the list is written with that measure.
    const unsigned int listContent = mPdu ? ListContentLength() : 0;
    const unsigned int pduLength = mPdu ? PduLength(listContent) : 0;
    *cursor++ = tag::kSequence;
    encodeLength(cursor, LengthFor(pduLength));
    if (mVersion) mVersion->Build(cursor);
    if (mCommunity) mCommunity->Build(cursor);
    if (mPdu) {
        *cursor++ = mPdu->Type();
        encodeLength(cursor, pduLength);
        mPdu->Build(cursor);
        if (mList) mList->Build(cursor, listContent);
    }
}

}  // namespace kestrune
