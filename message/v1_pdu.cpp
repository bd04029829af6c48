/*
 * Implements the three-INTEGER PDU shared by Get, GetNext, GetResponse, Set and Report. Each field
 * is an IntVarbind held by value. Build, Length and both Parse overloads handle the fields in the
 * same order, so the size counted always matches the bytes written.
 */
#include "message/v1_pdu.h"

#include <ctime>

#include "ber/tag_codes.h"
#include "message/field_parsing.h"

namespace kestrune {

// Seeding request-id from the clock gives PDUs made in different seconds different ids, but two
// PDUs made in the same second share one.
V1Pdu::V1Pdu(unsigned char type) : mRequestId(static_cast<int>(std::time(nullptr))), mType(type) {}

int V1Pdu::RequestId() const {
    return static_cast<int>(mRequestId.Value());
}
void V1Pdu::RequestId(int id) {
    mRequestId.Value(static_cast<unsigned long>(id));
}
int V1Pdu::ErrorIndex() const {
    return static_cast<int>(mErrorIndex.Value());
}
void V1Pdu::ErrorIndex(int index) {
    mErrorIndex.Value(static_cast<unsigned long>(index));
}
int V1Pdu::ErrorStatus() const {
    return static_cast<int>(mErrorStatus.Value());
}
void V1Pdu::ErrorStatus(int status) {
    mErrorStatus.Value(static_cast<unsigned long>(status));
}

void V1Pdu::Build(unsigned char*& cursor) const {
    mRequestId.Build(cursor);
    mErrorStatus.Build(cursor);
    mErrorIndex.Build(cursor);
}

int V1Pdu::Length() const {
    return mRequestId.Length() + mErrorStatus.Length() + mErrorIndex.Length();
}

// A field whose tag differs keeps its earlier value; for example, error-status stays 0 from the
// constructor.
void V1Pdu::Parse(unsigned char*& cursor) {
    parseField(cursor, tag::kInteger, mRequestId);
    parseField(cursor, tag::kInteger, mErrorStatus);
    parseField(cursor, tag::kInteger, mErrorIndex);
}

bool V1Pdu::Parse(const unsigned char*& cursor, const unsigned char* end) {
    return parseField(cursor, end, tag::kInteger, mRequestId) &&
           parseField(cursor, end, tag::kInteger, mErrorStatus) &&
           parseField(cursor, end, tag::kInteger, mErrorIndex);
}

// Only the type byte changes, so request-id and the error fields carry over unchanged into the
// reply.
V1Pdu* V1Pdu::MakeResponsePdu() {
    mType = tag::kGetResponse;
    return this;
}

V1GetPdu::V1GetPdu() : V1Pdu(tag::kGetRequest) {}
V1GetNextPdu::V1GetNextPdu() : V1Pdu(tag::kGetNextRequest) {}
V1ResponsePdu::V1ResponsePdu() : V1Pdu(tag::kGetResponse) {}
V1SetPdu::V1SetPdu() : V1Pdu(tag::kSetRequest) {}

}  // namespace kestrune
