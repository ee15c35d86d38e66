/*
 * Turns a table of facts into the text file that holds the mob shapes. The table gives the files
 * to fetch, the layers to make and the bone names per geometry. Fetching, from an https address or
 * a local folder, yields a map from listed path to bytes that holds only contents matching their
 * listed size and SHA-1. Conversion then walks the layers in table order, gives each a recipe and
 * joins the resulting texts. The set-up step runs fetch, convert and write in that order, so a
 * failed fetch leaves the earlier output alone. The commit from the facts goes into the first line
 * written, which the later check compares.
 */
#include "gamedata/entity_models_setup.h"

#include <algorithm>
#include <charconv>
#include <span>

#include "base/utf8.h"
#include "foundation/curl.h"
#include "foundation/math.h"
#include "foundation/sha.h"
#include "gamedata/entity_geometry_fixups.h"
#include "gamedata/entity_geometry_recipes.h"
#include "gamedata/mojang.h"
#include "platform/env.h"
#include "platform/files.h"

namespace fs = std::filesystem;

namespace {

// An array and not a pointer, because geometry_facts_builtin takes its length with sizeof, less
// one for the closing zero.
const char kGeometryFactsText[] =
#include "data/entity_geometry.inc"
    ;

constexpr std::string_view kVendorBase = "https://raw.githubusercontent.com/Mojang/bedrock-samples/";
const std::string kDetail = "      ";

// Splits at every single blank, so "a  b" with two blanks gives three fields, the middle one
// empty, and the row then fails the field counts in geometry_facts_parse. A blank at the end adds
// no field. The views point into the caller's text, which has to outlive them.
std::vector<std::string_view> split_blanks(std::string_view line) {
    std::vector<std::string_view> fields;
    while (!line.empty()) {
        const size_t blank = line.find(' ');
        fields.push_back(line.substr(0, blank));
        // Needed to end the loop: npos + 1 wraps to 0, so the line would never get shorter.
        if (blank == std::string_view::npos) break;
        line.remove_prefix(blank + 1);
    }
    return fields;
}

// The whole field has to be a number: "64" gives 64, while "64x" and an empty field give 0.
// Callers therefore can't tell an unreadable number from a real 0.
double fact_number(std::string_view field) {
    double value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    return error == std::errc{} && end == field.data() + field.size() ? value : 0;
}

// The kind is what follows the '#': "zombie#main" is of kind "main". Matching the '#' as well
// keeps a kind that merely ends in the same letters out.
bool is_kind(const GeometryLayerFact& layer, std::string_view kind) { return layer.layer.ends_with("#" + std::string(kind)); }
// The '#' has to follow the model name directly, so "cat" takes "cat#main" but not "cat_x#main".
// The size is compared first to keep the index inside the string.
bool layer_starts(const GeometryLayerFact& layer, std::string_view model) {
    return layer.layer.starts_with(model) && layer.layer.size() > model.size() && layer.layer[model.size()] == '#';
}

// The tack of the shared horse geometry: the saddle layer's bones, left out of the
// body layers.
const std::vector<std::string> kHorseTack{"Saddle", "Bridle", "BitL", "BitR", "ReinsL", "ReinsR"};

// A relative path of '/'-separated names, none of them empty, "." or "..".
bool is_plain_relative(std::string_view path) {
    // On Windows a backslash also separates names and a colon can name a drive, so either could
    // lead a joined path out of its folder.
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos ||
        path.find(':') != std::string_view::npos)
        return false;
    size_t start = 0;
    // The bound includes the size itself so that a closing slash is seen: for "a/" the second turn
    // starts at 2, finds an empty name and refuses the path.
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        const std::string_view name = path.substr(start, slash == std::string_view::npos ? path.npos : slash - start);
        if (name.empty() || name == "." || name == "..") return false;
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return true;
}

std::string bytes_sha1(std::string_view bytes) {
    return hex_encode(sha1_digest(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())));
}

// Why the bytes are not the file the facts list, or nothing.
std::optional<std::string> fact_mismatch(std::string_view bytes, const GeometryFileFact& file) {
    // The size goes first because it costs nothing, and a wrong one saves the hashing. The text
    // returned is the tail of a message; callers put the file's name or address before it.
    if (bytes.size() != file.size)
        return std::to_string(bytes.size()) + " bytes in plaats van " + std::to_string(file.size);
    if (bytes_sha1(bytes) != file.sha1) return "de sha1 klopt niet";
    return std::nullopt;
}

// All or nothing: the first file that is absent, unreadable or different ends the reading with an
// error. Keys are the listed paths, not the paths on disk, so the converter finds a file the same
// way whether it was read here or downloaded.
Result<std::map<std::string, std::string>> read_folder(const fs::path& folder, const GeometryFacts& facts) {
    std::map<std::string, std::string> out;
    for (const GeometryFileFact& file : facts.files) {
        const fs::path path = folder / path_from_utf8(file.path);
        // The leading :: matters: an unqualified call with an fs::path argument would also bring
        // in std::filesystem::file_size.
        const Result<uint64_t> size = ::file_size(path);
        if (!size) return other_error(file.path + " ontbreekt in " + path_to_utf8(folder));
        // A file larger than listed is refused before it is read.
        if (*size != file.size)
            return other_error(file.path + " is niet het goede bestand: " + std::to_string(*size) + " bytes in plaats van " +
                               std::to_string(file.size));
        std::string bytes = TRY(file_read_all(path));
        // Looks at the size once more along with the hash, since the file may have changed between
        // the first look and the read.
        if (auto mismatch = fact_mismatch(bytes, file))
            return other_error(file.path + " is niet het goede bestand: " + *mismatch);
        out.emplace(file.path, std::move(bytes));
    }
    return out;
}

Result<std::map<std::string, std::string>> download(const std::string& base, const GeometryFacts& facts,
                                                    const fs::path& scratch, const GeometryFetchLimits& limits) {
    // Cleared beforehand because the loop below takes any file at a destination as having arrived
    // now, so a leftover from an earlier run would count. The folder is removed with all it holds;
    // nothing else may be kept there.
    if (auto cleared = path_remove_all(scratch); !cleared)
        return other_error("kan de map " + path_to_utf8(scratch) + " niet leegmaken: " + cleared.error().message);
    std::vector<CurlFile> files;
    // Starts at 1 so that the limit passed on is not zero when the list is empty or its sizes are
    // all 0.
    uint64_t largest = 1;
    for (const GeometryFileFact& file : facts.files) {
        // Keeps the order of facts.files; the loop that judges the files pairs the two lists by
        // index.
        files.push_back({base + file.path, part_path(scratch / path_from_utf8(file.path))});
        largest = std::max(largest, file.size);
    }
    CurlDownloadOptions options;
    options.create_dirs = true;
    options.connect_timeout_seconds = limits.connect_timeout_seconds;
    options.max_time_seconds = limits.max_time_seconds;
    // One limit serves the whole batch, so it has to admit the largest file: with sizes 10 and 500
    // it is 500. A small file that arrives too long passes this limit and is caught by
    // fact_mismatch.
    options.max_file_bytes = largest;
    options.silent = true;
    options.window = hide_child_windows() ? ConsoleWindow::Hidden : ConsoleWindow::Shared;
    const Result<int> code = curl_download_files(files, options);
    // No exit code at all, as opposed to a nonzero one, which is looked at only after the files.
    if (!code) {
        (void)path_remove_all(scratch);
        return code.error();
    }
    // Every file is judged by what arrived: curl's exit code names only its last failure.
    std::map<std::string, std::string> out;
    // Holds the first failure and stops the loop instead of returning from it, so that the scratch
    // folder is removed on this route too.
    std::optional<std::string> failure;
    for (size_t i = 0; i < files.size() && !failure; ++i) {
        const GeometryFileFact& file = facts.files[i];
        // A file that never arrived becomes an error just like one that can't be read, so both end
        // in the same message.
        Result<std::string> bytes = is_file(files[i].destination) ? file_read_all(files[i].destination)
                                                                  : Result<std::string>(other_error("ontbreekt"));
        if (!bytes)
            failure = "downloaden van " + files[i].url + " is mislukt. Heb je internet?";
        else if (auto mismatch = fact_mismatch(*bytes, file))
            failure = files[i].url + " is niet goed binnengekomen: " + *mismatch;
        else
            out.emplace(file.path, std::move(bytes).value());
    }
    (void)path_remove_all(scratch);
    // Goes before the exit code because this message names the file's own address, the other only
    // the base.
    if (failure) return other_error(std::move(*failure));
    // A nonzero code gets this far only when every listed file matched; the download is refused
    // even then.
    if (*code != 0) return other_error("downloaden van " + base + " is mislukt. Heb je internet?");
    return out;
}

}  // namespace

// The first field and the exact number of fields together pick the kind of row. Rows may come in
// any order, and a second commit row replaces the first.
GeometryFacts geometry_facts_parse(std::string_view text) {
    GeometryFacts facts;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // A last line without a newline gives npos: the line is then all that is left, and
        // clearing the text ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        const std::vector<std::string_view> f = split_blanks(line);
        if (f.size() == 2 && f[0] == "commit") {
            facts.commit = std::string(f[1]);
        } else if (f.size() == 4 && f[0] == "f" && is_plain_relative(f[1]) && is_sha1_hex(f[3])) {
            // The path was tested in the condition because it is later joined to a folder on disk
            // and to the download address.
            std::string sha1(f[3]);
            // Brought to lower case because fact_mismatch compares hashes as plain text: "AB"
            // becomes "ab".
            for (char& c : sha1)
                if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
            facts.files.push_back({std::string(f[1]), uint64_t(fact_number(f[2])), std::move(sha1)});
        } else if (f.size() == 7 && f[0] == "l") {
            // Filled by position, so the row's fields have to follow the member order of
            // GeometryLayerFact: layer, path, geometry, grade, texture width and height.
            facts.layers.push_back({std::string(f[1]), std::string(f[2]), std::string(f[3]), std::string(f[4]),
                                    fact_number(f[5]), fact_number(f[6])});
        } else if (f.size() == 4 && f[0] == "n") {
            // Indexing makes the entry when the geometry is new, so "n" and "d" rows of one
            // geometry gather in the same entry, whichever comes first.
            facts.names[std::string(f[1])].renames.emplace_back(f[2], f[3]);
        } else if (f.size() == 3 && f[0] == "d") {
            facts.names[std::string(f[1])].left_out.emplace_back(f[2]);
        }
    }
    return facts;
}

// Parsed at the first call and kept for the rest of the run, so the reference stays valid.
const GeometryFacts& geometry_facts_builtin() {
    static const GeometryFacts facts = geometry_facts_parse({kGeometryFactsText, sizeof(kGeometryFactsText) - 1});
    return facts;
}

// A manifest that can be read replaces the built-in facts completely, with no merging, even if
// none of its rows is usable. One that can't be read is passed over without a message. The file is
// read again at every call.
GeometryFacts geometry_facts_in_use() {
    if (const auto path = env_get(kEntityGeometryManifestEnv))
        if (auto text = file_read_all(path_from_utf8(*path))) return geometry_facts_parse(*text);
    return geometry_facts_builtin();
}

std::string geometry_default_source(const GeometryFacts& facts) {
    return std::string(kVendorBase) + facts.commit + "/";
}

// The order counts: the table's left-out bones come first, the cases per geometry and model then
// edit that list, and layer_recipe_refine gets the result last.
LayerRecipe layer_recipe(const GeometryLayerFact& layer, const GeometryFacts& facts) {
    LayerRecipe recipe;
    recipe.texture_width = layer.texture_width;
    recipe.texture_height = layer.texture_height;
    const auto names = facts.names.find(layer.geometry);
    const bool main = is_kind(layer, "main");
    // Bones the mapping says the main layer leaves out (jackets, tack, item bones).
    if (main && names != facts.names.end()) recipe.left_out = names->second.left_out;

    if (layer.geometry == "geometry.horse.v3") {
        if (is_kind(layer, "saddle")) {
            recipe.only = kHorseTack;
        } else if (layer_starts(layer, "donkey") || layer_starts(layer, "mule")) {
            // Donkeys and mules keep their ears and chests.
            std::erase_if(recipe.left_out, [](const std::string& bone) {
                return bone == "MuleEarL" || bone == "MuleEarR" || bone == "BagL" || bone == "BagR";
            });
            // Taken out before being added, so each is listed once even if the table has it
            // already: {Saddle, MuleEarL, EarL} becomes {Saddle, EarL, EarR}.
            std::erase_if(recipe.left_out, [](const std::string& bone) { return bone == "EarL" || bone == "EarR"; });
            recipe.left_out.insert(recipe.left_out.end(), {"EarL", "EarR"});
            recipe.renames = {{"BagL", "left_chest"}, {"BagR", "right_chest"}, {"MuleEarL", "left_ear"},
                              {"MuleEarR", "right_ear"}};
        }
    }
    // The outer layer of the drowned: the jacket, sleeves and trousers of its geometry,
    // named as the body parts they cover.
    if (is_kind(layer, "outer") && layer.geometry == "geometry.zombie.drowned.v1.16") {
        // This list and the renames below name the same six bones; a change to one needs the same
        // change in the other.
        recipe.only = {"jacket", "rightSleeve", "leftSleeve", "rightPants", "leftPants", "hat"};
        recipe.renames = {{"jacket", "body"},          {"rightSleeve", "right_arm"}, {"leftSleeve", "left_arm"},
                          {"rightPants", "right_leg"}, {"leftPants", "left_leg"},    {"hat", "head"}};
    }
    if (layer.layer.find("_no_hat#") != std::string::npos)
        recipe.left_out.insert(recipe.left_out.end(), {"helmet", "brim"});
    // Geometry stored at its draw scale.
    if (layer.geometry == "geometry.ghast") recipe.scale_divisor = 4.5;
    if (layer.geometry == "geometry.happy_ghast" || layer.geometry == "geometry.happy_ghast_ropes" ||
        layer.geometry == "geometry.harness")
        recipe.scale_divisor = 4;
    // Bodies whose lying rest pose the vendor's animations give, not the geometry.
    for (std::string_view upright : {"polar_bear", "llama", "trader_llama", "cat", "ocelot", "fox", "wolf", "wolf_armor"})
        if (layer_starts(layer, upright)) recipe.body_turn = {90, 0, 0};
    // Runs last because it may replace values set above, such as the texture size copied from the
    // layer.
    layer_recipe_refine(layer, facts, recipe);
    return recipe;
}

ConvertedModels entity_models_convert(const GeometryFacts& facts, const std::map<std::string, std::string>& files) {
    ConvertedModels out;
    out.text = std::string(kEntityModelsHeader) + facts.commit + "\n";
    // Keeps the parsed geometries per path, so layers that share a file parse it once. A missing
    // or unreadable file is kept as an empty list and is not tried again.
    std::map<std::string, std::vector<Geometry>, std::less<>> parsed;
    for (const GeometryLayerFact& layer : facts.layers) {
        // The player family is built in as it is, already exact; the converter only has
        // to agree with it (its tests check that), never to replace it.
        if (layer.layer == "player#main" || layer.layer == "player_slim#main" || layer.layer == "player#cape") {
            out.built_in.push_back(layer.layer);
            continue;
        }
        std::string text;
        if (layer.grade != "none") {
            auto known = parsed.find(layer.path);
            if (known == parsed.end()) {
                std::vector<Geometry> geometries;
                if (const auto file = files.find(layer.path); file != files.end())
                    if (auto read = geometry_file_parse(file->second)) geometries = std::move(read).value();
                known = parsed.emplace(layer.path, std::move(geometries)).first;
            }
            // If a file holds the same id twice, the first one is taken.
            const auto geometry = std::find_if(known->second.begin(), known->second.end(),
                                               [&](const Geometry& g) { return g.id == layer.geometry; });
            if (geometry != known->second.end()) {
                const auto found = facts.names.find(layer.geometry);
                const BoneNames names = found == facts.names.end() ? BoneNames{} : found->second;
                const LayerRecipe recipe = layer_recipe(layer, facts);
                if (const std::optional<Geometry> cut = layer_geometry(*geometry, layer, names, recipe)) {
                    text = geometry_layer_text(*cut, layer.layer, names, recipe);
                    if (!text.empty()) text = layer_fixups_apply(text, layer_fixups_builtin()).text;
                }
            }
        }
        if (text.empty()) {
            out.stand_ins.push_back(layer.layer);
            continue;
        }
        out.text += text;
        out.converted.push_back(layer.layer);
    }
    out.text += std::string(kEntityModelsEnd) + "\n";
    return out;
}

Result<std::map<std::string, std::string>> geometry_files_fetch(const std::string& source, const GeometryFacts& facts,
                                                                const fs::path& scratch,
                                                                const GeometryFetchLimits& limits) {
    // The slash is added because download makes each address by appending the path to the base.
    if (source.starts_with("https://")) return download(source.ends_with('/') ? source : source + "/", facts, scratch, limits);
    // Tested before the folder case, so that another scheme gets this message instead of being
    // looked up as a folder name. The message shows the host only.
    if (source.find("://") != std::string::npos)
        return other_error("alleen https-adressen zijn toegestaan: " + curl_url_host(source));
    const fs::path folder = path_from_utf8(source);
    if (!is_dir(folder)) return other_error(source + " is geen map en geen https-adres");
    return read_folder(folder, facts);
}

Result<ConvertedModels> setup_entity_models(const fs::path& data, const std::string& source, const GeometryFacts& facts,
                                            const ProgressOut& out, const GeometryFetchLimits& limits) {
    out(kDetail + "Vormen van mobs ophalen bij " + source + " ...\n");
    // A failure returns here, before anything is written. The scratch folder lies inside the data
    // folder and is used for downloads only.
    const std::map<std::string, std::string> files = TRY(geometry_files_fetch(source, facts, data / "tmp-geometry", limits));
    ConvertedModels models = entity_models_convert(facts, files);
    if (auto written = file_write_replace(data / std::string(kEntityModelsFile), models.text); !written)
        return other_error("kan " + std::string(kEntityModelsFile) + " niet schrijven: " + written.error().message);
    // The built-in player layers are in neither count, so the two need not add up to the number of
    // layers.
    out(kDetail + "Vormen van mobs: " + std::to_string(models.converted.size()) + " lagen omgezet, " +
        std::to_string(models.stand_ins.size()) + " blijven eenvoudig\n");
    return models;
}

std::optional<std::string> entity_models_check(const fs::path& data, const GeometryFacts& facts) {
    const fs::path path = data / std::string(kEntityModelsFile);
    if (!is_file(path)) return "nog geen vormen van mobs (" + std::string(kEntityModelsFile) + ")";
    const std::string expected = std::string(kEntityModelsHeader) + facts.commit;
    // The two extra bytes leave room for "\r\n". They also expose a longer first line: if "abc" is
    // expected and the file has "abcd", the "d" is read and the comparison fails.
    auto start = file_read_prefix(path, expected.size() + 2);
    if (!start) return "nog geen vormen van mobs (" + std::string(kEntityModelsFile) + ")";
    std::string_view line = *start;
    line = line.substr(0, line.find('\n'));
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line != expected) return std::string(kEntityModelsFile) + " is van een andere versie";
    return std::nullopt;
}
