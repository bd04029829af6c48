#pragma once

// One whole run of the tool over the command line: pre-scan (options files, help, version
// banner), options, log file, time stamp, sender's address, message assembly and Send.
// Returns the exit status: 0 or 1 from Send (or after help and the banner), -1 when an
// SnmpException escaped, -2 for any other exception and for a run without destination.
int RunKestrune(int argc, char** argv);

// Fills gPacket from the settings for an SNMPv1 Trap, an SNMPv2c Trap or an InformRequest,
// keeping the bindings that the options added.
void AssembleMessage();

// Finds the sender's address for an SNMPv1 trap from the local host name; 240.30.20.10 when
// the name does not resolve. Failures are logged when logging is on.
void DiscoverSenderIp();
