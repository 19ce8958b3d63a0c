// A reference to a battle unit that reads empty once the unit is destroyed: targets, the
// side lists and the followed general all outlive the units they name.
#pragma once

#include "platform/core/Handle.h"
#include "platform/core/Node.h"

class ChaCtl;
using UnitRef = Handle<ChaCtl>;
UnitRef RefOf(const ChaCtl& c);
