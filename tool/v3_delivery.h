#pragma once

// The SNMPv3 half of a run (version word v3): checks the SNMPv3 settings, then displays the
// message (-p) or sends it. A trap is sent with kestrune as its authoritative engine; an
// InformRequest first learns the manager's engine ID, boots and time by a discovery probe
// (RFC 3414 section 4). Returns the run's exit status as Send() does: -2 when nothing was
// sent (a mistake in the SNMPv3 settings included, which the log names), 1 after a display or
// when the inform was not acknowledged, 0 when sent or acknowledged.
int SendV3();
