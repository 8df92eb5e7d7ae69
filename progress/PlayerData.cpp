/*
 * Fills a new snapshot and compares two of them by walking the field table, so a row added there
 * is covered by both.
 */
#include "progress/PlayerData.h"

#include "progress/PlayerDataFields.h"

PlayerData::PlayerData()
{
    // FreshValue copies the table's collections; sharing them would let a change to one snapshot
    // alter the initial values of the next.
    ForEachRecordField([this](const auto& field) {
        if constexpr (KindOf<decltype(field)> == FieldKind::Date)
            this->*field.member = mf::DateTime::Now();
        else
            this->*field.member = FreshValue(field.snapshotInitial);
    });
}

bool operator==(const PlayerData& a, const PlayerData& b)
{
    bool same = true;
    ForEachRecordField([&](const auto& field) {
        const auto& x = a.*field.member;
        const auto& y = b.*field.member;
        if constexpr (requires { typename std::remove_cvref_t<decltype(x)>::element_type; })
            same = same && (x && y ? *x == *y : !x && !y);
        else if constexpr (KindOf<decltype(field)> == FieldKind::Date)
            same = same && x == y && x.Kind() == y.Kind();
        else
            same = same && x == y;
    });
    return same;
}
