#pragma once
// PlayerData as a JSON object, for tools and bug reports: the record's field
// names as keys in declaration order; maps as objects keyed by the number
// ({"3": {"power": 2, "craft": 1}}), a null map as null; lastSaveDate as local
// ISO text beside its kind:
//   "lastSaveDate": "2026-12-20T10:11:12.0000000", "lastSaveDateKind": "Local"

#include <nlohmann/json.hpp>

#include "progress/PlayerData.h"

nlohmann::ordered_json PlayerDataToJson(const PlayerData& data);

// Every field must be present with the right type, nothing else may be; throws
// std::invalid_argument naming the field at fault.
PlayerData PlayerDataFromJson(const nlohmann::json& json);
