#pragma once

namespace kestrune {

// The one table of BER tag codes the library writes and reads. Every tag is a single byte:
// class in bits 7 and 6, the constructed flag in bit 5, the number in bits 4 to 0.
namespace tag {
inline constexpr unsigned char kInteger = 0x02;
inline constexpr unsigned char kOctetString = 0x04;
inline constexpr unsigned char kNull = 0x05;
inline constexpr unsigned char kObjectId = 0x06;
inline constexpr unsigned char kSequence = 0x30;
inline constexpr unsigned char kIpAddress = 0x40;
inline constexpr unsigned char kCounter = 0x41;
inline constexpr unsigned char kGauge = 0x42;
inline constexpr unsigned char kTimeTicks = 0x43;
inline constexpr unsigned char kOpaque = 0x44;
inline constexpr unsigned char kCounter64 = 0x46;

inline constexpr unsigned char kGetRequest = 0xA0;
inline constexpr unsigned char kGetNextRequest = 0xA1;
inline constexpr unsigned char kGetResponse = 0xA2;
inline constexpr unsigned char kSetRequest = 0xA3;
inline constexpr unsigned char kV1Trap = 0xA4;
inline constexpr unsigned char kGetBulkRequest = 0xA5;  // no PDU class; never created
inline constexpr unsigned char kInformRequest = 0xA6;
inline constexpr unsigned char kV2Trap = 0xA7;
inline constexpr unsigned char kReport = 0xA8;  // SNMPv3 only: makePdu() does not create it
}  // namespace tag

}  // namespace kestrune
