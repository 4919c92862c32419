#pragma once

#include "pluginterfaces/base/ipluginbase.h"

// The factory's and the one class's information of Orrinvale's VST3 module,
// built once per process. Any thread: the first call builds them under the
// guard of function-local statics.
const Steinberg::PFactoryInfo& OrrinvaleFactoryInfo();
const Steinberg::PClassInfo2& OrrinvaleClassInfo();
