#pragma once
// PlayerData <-> MS-NRBF object graph <-> bytes: the layout of the save files
// (docs/save-format.md). The root is a PlayerData class record with its 18
// members in declaration order; GunData values are class records; the maps are
// .NET Dictionary<int, T> and openPos a .NET List<int>.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/storage/NrbfCollections.h"
#include "platform/storage/NrbfGraph.h"
#include "platform/storage/NrbfReader.h"
#include "platform/storage/NrbfWriter.h"
#include "progress/PlayerData.h"

// Names written into save files. Reading checks the class names of PlayerData
// and GunData and the generic definitions of the collections; it accepts any
// library names.
struct PlayerDataNames {
    std::string library = "Marrowfell, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";
    std::string playerDataClass = "PlayerData";
    std::string gunDataClass = "GunData";
    mf::nrbf::DotNetNames dotnet;
};

// Bounds for reading a save file; a record is about 1.5 KB.
mf::nrbf::ReadLimits PlayerDataReadLimits();

// Throws NrbfError for a snapshot this game would not write: a null
// inHandGuns or openPos, or an inHandGuns without exactly 3 entries.
mf::nrbf::Graph PlayerDataToGraph(const PlayerData& data, const PlayerDataNames& names = {});
// Anything that is not a PlayerData of the expected shape throws NrbfError
// naming the field at fault. Null maps are taken as absent (nullptr). An
// inHandGuns of other than 3 entries is cut or filled with empty holders (-1)
// to 3, with a line in `notes` saying so.
PlayerData PlayerDataFromGraph(const mf::nrbf::Graph& graph, const PlayerDataNames& names = {},
                               std::vector<std::string>* notes = nullptr);

std::vector<std::uint8_t> EncodePlayerData(const PlayerData& data, const PlayerDataNames& names = {});
// Same, into `out` (cleared first).
void EncodePlayerData(const PlayerData& data, std::vector<std::uint8_t>& out, const PlayerDataNames& names = {});
// EncodePlayerData for a caller that saves often: the graph of the last
// snapshot is kept and, while the collections keep their sizes (and null
// ones stay null), only its values are rewritten; the writer's tables are
// kept too. Same bytes as EncodePlayerData, the same errors; once warm, a
// save of the same shape into an `out` with the capacity allocates nothing.
class PlayerDataEncoder {
public:
    explicit PlayerDataEncoder(PlayerDataNames names = {});

    // Into `out`, cleared first.
    void Encode(const PlayerData& data, std::vector<std::uint8_t>& out);

private:
    struct Shape {
        bool gunsNull = true;
        bool pilesNull = true;
        std::size_t guns = 0;
        std::size_t piles = 0;
        std::size_t open = 0;
        bool operator==(const Shape&) const = default;
    };
    static std::optional<Shape> ShapeOf(const PlayerData& data);
    void Patch(const PlayerData& data);

    PlayerDataNames names_;
    mf::nrbf::Graph graph_;
    std::optional<Shape> shape_; // of graph_; nullopt: nothing built yet
    mf::nrbf::GraphWriter writer_;
};

// Throws NrbfError for damaged bytes or a graph that is not a PlayerData.
PlayerData DecodePlayerData(std::span<const std::uint8_t> bytes, const PlayerDataNames& names = {},
                            std::vector<std::string>* notes = nullptr);
