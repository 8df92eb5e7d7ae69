#include "progress/PlayerDataJson.h"

#include <charconv>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>

#include "progress/PlayerDataFields.h"

namespace {

using Json = nlohmann::json;

[[noreturn]] void Fail(const std::string& what) { throw std::invalid_argument(what); }

const Json& Field(const Json& json, const char* name)
{
    const auto it = json.find(name);
    if (it == json.end())
        Fail(std::string("missing field \"") + name + "\"");
    return *it;
}

std::int32_t Int32(const Json& value, const std::string& what)
{
    if (!value.is_number_integer())
        Fail(what + " must be an integer");
    const auto v = value.get<std::int64_t>();
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT32_MAX))
        Fail(what + " does not fit in 32 bits");
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        Fail(what + " does not fit in 32 bits");
    return static_cast<std::int32_t>(v);
}

std::int32_t Key(const std::string& text, const std::string& what)
{
    std::int32_t key = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), key);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        Fail(what + " has a key \"" + text + "\" that is not a 32-bit number");
    return key;
}

bool Boolean(const Json& json, const char* name)
{
    const Json& value = Field(json, name);
    if (!value.is_boolean())
        Fail(std::string(name) + " must be true or false");
    return value.get<bool>();
}

std::shared_ptr<std::vector<std::int32_t>> List(const Json& json, const char* name)
{
    const Json& value = Field(json, name);
    if (!value.is_array())
        Fail(std::string(name) + " must be an array");
    auto list = std::make_shared<std::vector<std::int32_t>>();
    for (std::size_t i = 0; i < value.size(); ++i)
        list->push_back(Int32(value[i], std::string(name) + "[" + std::to_string(i) + "]"));
    return list;
}

const Json* Map(const Json& json, const char* name)
{
    const Json& value = Field(json, name);
    if (value.is_null())
        return nullptr;
    if (!value.is_object())
        Fail(std::string(name) + " must be an object or null");
    return &value;
}

template <typename T> nlohmann::ordered_json Keyed(const std::shared_ptr<T>& map)
{
    if (!map)
        return nullptr;
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    for (const auto& [key, value] : *map)
        json[std::to_string(key)] = value;
    return json;
}

} // namespace

nlohmann::ordered_json PlayerDataToJson(const PlayerData& d)
{
    nlohmann::ordered_json json;
    ForEachRecordField([&](const auto& field) {
        constexpr FieldKind kind = KindOf<decltype(field)>;
        const std::string name(field.name);
        const auto& value = d.*field.member;
        if constexpr (kind == FieldKind::Int32 || kind == FieldKind::Bool) {
            json[name] = value;
        } else if constexpr (kind == FieldKind::Date) {
            json[name] = value.ToIsoString();
            json[name + "Kind"] = std::string(mf::ToString(value.Kind()));
        } else if constexpr (kind == FieldKind::HeldGuns || kind == FieldKind::IntList) {
            json[name] = value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json();
        } else if constexpr (kind == FieldKind::GunMap) {
            nlohmann::ordered_json guns = nullptr;
            if (value) {
                guns = nlohmann::ordered_json::object();
                for (const auto& [gun, upgrade] : *value)
                    guns[std::to_string(gun)] = {{"power", upgrade.power}, {"craft", upgrade.craft}};
            }
            json[name] = std::move(guns);
        } else {
            json[name] = Keyed(value);
        }
    });
    return json;
}

PlayerData PlayerDataFromJson(const Json& json)
{
    if (!json.is_object())
        Fail("the record must be a JSON object");
    static const std::set<std::string> known = [] {
        std::set<std::string> names;
        ForEachRecordField([&](const auto& field) {
            names.emplace(field.name);
            if constexpr (KindOf<decltype(field)> == FieldKind::Date)
                names.emplace(std::string(field.name) + "Kind");
        });
        return names;
    }();
    for (const auto& [key, value] : json.items())
        if (!known.count(key))
            Fail("unknown field \"" + key + "\"");

    PlayerData d;
    ForEachRecordField([&](const auto& field) {
        constexpr FieldKind kind = KindOf<decltype(field)>;
        const std::string name(field.name);
        auto& value = d.*field.member;
        if constexpr (kind == FieldKind::Int32) {
            value = Int32(Field(json, name.c_str()), name);
        } else if constexpr (kind == FieldKind::Bool) {
            value = Boolean(json, name.c_str());
        } else if constexpr (kind == FieldKind::HeldGuns || kind == FieldKind::IntList) {
            value = List(json, name.c_str());
        } else if constexpr (kind == FieldKind::GunMap) {
            value = nullptr;
            if (const Json* guns = Map(json, name.c_str())) {
                value = std::make_shared<GunUpgradeMap>();
                for (const auto& [key, entry] : guns->items()) {
                    const std::string what = name + "[\"" + key + "\"]";
                    if (!entry.is_object() || entry.size() != 2 || !entry.contains("power") || !entry.contains("craft"))
                        Fail(what + " must be {\"power\": ..., \"craft\": ...}");
                    (*value)[Key(key, name)] =
                        GunData{Int32(entry["power"], what + ".power"), Int32(entry["craft"], what + ".craft")};
                }
            }
        } else if constexpr (kind == FieldKind::PileMap) {
            value = nullptr;
            if (const Json* piles = Map(json, name.c_str())) {
                value = std::make_shared<FuelPileMap>();
                for (const auto& [key, entry] : piles->items())
                    (*value)[Key(key, name)] = Int32(entry, name + "[\"" + key + "\"]");
            }
        } else {
            static_assert(kind == FieldKind::Date);
            const Json& date = Field(json, name.c_str());
            const Json& kindText = Field(json, (name + "Kind").c_str());
            if (!kindText.is_string() || !mf::ParseDateTimeKind(kindText.get<std::string>()))
                Fail(name + "Kind must be \"Local\", \"Utc\" or \"Unspecified\"");
            const auto dateKind = *mf::ParseDateTimeKind(kindText.get<std::string>());
            const auto parsed = date.is_string() ? mf::DateTime::ParseIso(date.get<std::string>(), dateKind) : std::nullopt;
            if (!parsed)
                Fail(name + " must be a date such as \"2026-12-20T10:11:12.0000000\"");
            value = *parsed;
        }
    });
    return d;
}
