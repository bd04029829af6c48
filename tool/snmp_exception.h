#pragma once

// The failure of an SNMP operation. Thrown by pointer (throw new SnmpException(...)); whoever
// catches it owns it. The run maps it to the exit status -1.
class SnmpException {
  public:
    static constexpr const char* kTest = "Test";
    static constexpr const char* kIllegalPduType = "Illegal attempt to set PDU type";

    explicit SnmpException(const char* message) : mMessage(message) {}
    // The message text; one of the constants above, or any text with static lifetime.
    const char* Message() const { return mMessage; }

  private:
    const char* mMessage;
};
