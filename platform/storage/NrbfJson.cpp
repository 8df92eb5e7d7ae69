#include "platform/storage/NrbfJson.h"

#include <cmath>

namespace mf::nrbf {
namespace {

using Json = nlohmann::ordered_json;

Json Number(double v)
{
    if (std::isnan(v))
        return "NaN";
    if (std::isinf(v))
        return v > 0 ? "Infinity" : "-Infinity";
    return v;
}

Json Char(char16_t unit)
{
    if (unit >= 0xD800 && unit <= 0xDFFF)
        return static_cast<int>(unit);
    std::string text;
    if (unit < 0x80) {
        text += static_cast<char>(unit);
    } else if (unit < 0x800) {
        text += static_cast<char>(0xC0 | (unit >> 6));
        text += static_cast<char>(0x80 | (unit & 0x3F));
    } else {
        text += static_cast<char>(0xE0 | (unit >> 12));
        text += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (unit & 0x3F));
    }
    return text;
}

class Printer {
public:
    explicit Printer(const Graph& graph) : graph_(graph) {}

    Json Value(const nrbf::Value& value, bool declaredPrimitive) const
    {
        return std::visit([&](const auto& v) { return Print(v, declaredPrimitive); }, value);
    }

private:
    static Json Typed(const nrbf::Value& value, Json plain, bool declaredPrimitive)
    {
        if (declaredPrimitive)
            return plain;
        return Json{{ToString(*PrimitiveTypeOf(value)), std::move(plain)}};
    }

    Json Print(const Null&, bool) const { return nullptr; }
    Json Print(const ObjectRef& ref, bool) const
    {
        if (ref.index >= graph_.objects.size())
            return Json{{"ref", nullptr}};
        const Object& target = graph_.objects[ref.index];
        if (target.kind == ObjectKind::String && target.record == RecordType::MemberPrimitiveTyped)
            return Json{{"String", target.text}};
        return Json{{"ref", target.id}};
    }
    Json Print(const char16_t& v, bool) const { return Json{{"Char", Char(v)}}; }
    Json Print(const Decimal& v, bool) const { return Json{{"Decimal", v.text}}; }
    Json Print(const TimeSpan& v, bool) const { return Json{{"TimeSpan", v.ticks}}; }
    Json Print(const DateTime& v, bool) const
    {
        return Json{{"DateTime", v.ToIsoString()}, {"kind", std::string(ToString(v.Kind()))}, {"ticks", v.Ticks()}};
    }
    Json Print(const float& v, bool typed) const { return Typed(v, Number(v), typed); }
    Json Print(const double& v, bool typed) const { return Typed(v, Number(v), typed); }
    template <typename T> Json Print(const T& v, bool typed) const
    {
        if constexpr (std::is_same_v<T, std::int8_t> || std::is_same_v<T, std::uint8_t>)
            return Typed(v, static_cast<int>(v), typed);
        else
            return Typed(v, v, typed);
    }

    const Graph& graph_;
};

} // namespace

nlohmann::ordered_json GraphToJson(const Graph& graph)
{
    const Printer printer(graph);
    Json json;
    json["rootId"] = graph.root.index < graph.objects.size() ? Json(graph.objects[graph.root.index].id) : Json();
    json["headerId"] = graph.headerId;
    json["libraries"] = Json::array();
    for (const auto& library : graph.libraries)
        json["libraries"].push_back({{"id", library.id}, {"name", library.name}});
    Json objects = Json::array();
    for (const Object& o : graph.objects) {
        if (o.kind == ObjectKind::String && o.record == RecordType::MemberPrimitiveTyped)
            continue; // shown where it is used
        Json j;
        j["id"] = o.id;
        j["record"] = ToString(o.record);
        switch (o.kind) {
        case ObjectKind::String: j["string"] = o.text; break;
        case ObjectKind::Class: {
            const ClassInfo& info = *o.classInfo;
            j["class"] = info.name;
            j["library"] = info.library ? Json(*info.library) : Json();
            if (o.record == RecordType::ClassWithId)
                j["metadataId"] = o.metadataId;
            Json members = Json::array();
            for (std::size_t i = 0; i < info.memberNames.size(); ++i) {
                Json m;
                m["name"] = info.memberNames[i];
                const bool primitive = info.typed && info.memberTypes[i].binaryType == BinaryType::Primitive;
                if (info.typed)
                    m["type"] = info.memberTypes[i].ToString();
                m["value"] = i < o.values.size() ? printer.Value(o.values[i], primitive) : Json();
                members.push_back(std::move(m));
            }
            j["members"] = std::move(members);
            break;
        }
        case ObjectKind::Array: {
            j["arrayType"] = ToString(o.arrayType);
            j["lengths"] = o.lengths;
            if (!o.lowerBounds.empty())
                j["lowerBounds"] = o.lowerBounds;
            j["elementType"] = o.elementType.ToString();
            const bool primitive = o.elementType.binaryType == BinaryType::Primitive;
            Json elements = Json::array();
            for (const nrbf::Value& v : o.values)
                elements.push_back(printer.Value(v, primitive));
            j["elements"] = std::move(elements);
            break;
        }
        }
        objects.push_back(std::move(j));
    }
    json["objects"] = std::move(objects);
    return json;
}

} // namespace mf::nrbf
