#pragma once

// Sends gPacket to the destination of the settings and, for an InformRequest, waits for the
// matching GetResponse. Returns the run's result.
int Deliver();
