/*
 * Nothing is opened or looked at here; the caller gets success.
 */
#include "StandardDescriptors.h"

bool openClosedStandardDescriptors() { return true; }
