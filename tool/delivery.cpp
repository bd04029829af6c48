#include "tool/delivery.h"

// Delivery over UDP is not wired in yet: a send run does nothing.
int Deliver() { return 0; }
