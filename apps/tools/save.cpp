// marrowfell-save: look into and write save files.
//
//   marrowfell-save dump FILE          the PlayerData record as JSON
//   marrowfell-save dump --raw FILE    the decoded record graph of any MS-NRBF file
//   marrowfell-save write JSON FILE    a save file from a record in the dump's form
//
// Errors go to stderr with exit code 1.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "platform/storage/AtomicFile.h"
#include "platform/storage/NrbfJson.h"
#include "platform/storage/NrbfReader.h"
#include "progress/PlayerDataFile.h"
#include "progress/PlayerDataJson.h"

namespace {

// Any MS-NRBF file a developer may want to look at, not only ours.
constexpr std::size_t kMaxRawFileBytes = std::size_t{64} << 20;

void Print(const nlohmann::ordered_json& json)
{
    // Strings of foreign files need not be UTF-8: show them, don't fail on them.
    std::cout << json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

int Dump(const std::string& file, bool raw)
{
    if (raw) {
        const auto bytes = mf::ReadFileBytes(file, kMaxRawFileBytes);
        try {
            Print(mf::nrbf::GraphToJson(mf::nrbf::ReadGraph(bytes)));
        } catch (const mf::StorageError& e) {
            throw mf::StorageError(file + ": " + e.what());
        }
    } else {
        Print(PlayerDataToJson(LoadPlayerDataFile(file)));
    }
    return 0;
}

int Write(const std::string& jsonFile, const std::string& file)
{
    std::ifstream in(jsonFile, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + jsonFile);
    std::stringstream text;
    text << in.rdbuf();
    PlayerData data;
    try {
        data = PlayerDataFromJson(nlohmann::json::parse(text.str(), nullptr, true, true));
    } catch (const std::exception& e) {
        throw std::runtime_error(jsonFile + ": " + e.what());
    }
    if (const mf::WriteResult result = SavePlayerDataFile(file, data); !result)
        throw std::runtime_error(result.error);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Look into and write Marrowfell save files (MS-NRBF)."};
    app.require_subcommand(1);

    std::string file;
    bool raw = false;
    CLI::App* dump = app.add_subcommand("dump", "Print a save file as JSON");
    dump->add_flag("--raw", raw, "Print the decoded record graph of any MS-NRBF file");
    dump->add_option("FILE", file, "The file to read")->required();

    std::string json;
    CLI::App* write = app.add_subcommand("write", "Write a save file from a record in the form dump prints");
    write->add_option("JSON", json, "The record as JSON")->required();
    write->add_option("FILE", file, "The save file to write (replaced crash-safely)")->required();

    CLI11_PARSE(app, argc, argv);
    try {
        if (dump->parsed())
            return Dump(file, raw);
        return Write(json, file);
    } catch (const std::exception& e) {
        std::cerr << "marrowfell-save: " << e.what() << '\n';
        return 1;
    }
}
