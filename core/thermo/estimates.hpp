#pragma once

#include <string_view>

#include "core/thermo/conditions.hpp"

namespace vantrel {

// The estimates as pure functions of the string and the conditions' values.
// naMolar in mol/L, ctMicromolar in micromolar, kelvin as KelvinOf gives it.
float DuplexTm(std::string_view duplex, double naMolar, double ctMicromolar);
float DuplexDeltaG(std::string_view duplex, double naMolar, float kelvin);
float HairpinTm(std::string_view stem, double naMolar, double ctMicromolar, float kelvin);
float HairpinDeltaG(std::string_view stem, double naMolar, float kelvin);

// The estimates as the screens call them: each reads the inputs it needs from
// the source at the call and records them in `conditions`. DuplexTm runs
// ValidateConditions first; DuplexDeltaG leaves naMolarity as it was. The
// Na+ they use is ReadSodium's; naMolarity records the Na+ as read.
float DuplexTm(std::string_view duplex, ConditionSource& source, ThermoConditions& conditions);
float DuplexDeltaG(std::string_view duplex, ConditionSource& source, ThermoConditions& conditions);
float HairpinTm(std::string_view stem, ConditionSource& source, ThermoConditions& conditions);
float HairpinDeltaG(std::string_view stem, ConditionSource& source, ThermoConditions& conditions);

}  // namespace vantrel
