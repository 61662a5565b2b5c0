/*
 * Turns the text answers of the docker command line into an inventory of images, containers,
 * volumes and build cache, then derives sums, removal commands and freed space from it. Reading
 * starts with the verbose disk usage, which parse turns into records; only once that has answered
 * do the summary and the layer lists of images in use run, and the results are joined on the
 * calling thread. Sizes add with saturation, and sums over images count an image ID once, because
 * one image can appear in several records with different tags. Where the engine's summary or the
 * layer lists couldn't be had, the sums fall back to estimates from the records.
 */
#include "korvane/devdata/DockerInventory.hpp"
#include "korvane/devdata/DockerSize.hpp"
#include "korvane/devdata/ShellEnvironment.hpp"

#include "DockerSizeText.hpp"

#include <cerrno>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <future>
#include <map>
#include <set>
#include <sstream>

namespace korvane::devdata {

namespace {

using Json = nlohmann::json;
using docker_text::fixedDigits;
using docker_text::saturatingAdd;
using docker_text::split;

// Docker's placeholder for an absent repository or tag. Names holding it can't be used to address
// an image, so reference and withNames leave them out.
constexpr std::string_view none = "<none>";

// A missing key and a value that isn't a string both read as the empty string, so callers can't
// tell them apart from an empty text.
std::string stringField(const Json& object, const char* key)
{
    auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Docker prints its counts as texts: an optional sign and digits, nothing else.
std::int64_t numberField(const Json& object, const char* key)
{
    auto text = stringField(object, key);
    std::string_view digits = text;
    const bool plus = !digits.empty() && digits.front() == '+';
    if (plus) digits.remove_prefix(1);
    // from_chars takes a minus but no plus, which is why the plus is cut off by hand. Without the
    // second test "+-5" would then read as -5 instead of 0.
    if (digits.empty() || (plus && digits.front() == '-')) return 0;
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole text must be used up: "12" gives 12, while "12 MB" or a number too large for 64
    // bits gives 0. An image whose container count can't be read therefore counts as unused.
    return error == std::errc() && end == digits.data() + digits.size() ? value : 0;
}

std::uint64_t sizeField(const Json& object, const char* key) { return DockerSize::bytes(stringField(object, key)); }

// The result refers into `object` or to the shared empty array, so `object` has to outlive the
// loop over it. A null list reads as empty.
const Json& listField(const Json& object, const char* key)
{
    static const Json empty = Json::array();
    auto found = object.find(key);
    return found != object.end() && found->is_array() ? *found : empty;
}

// "yyyy-MM-dd HH:mm:ss Z": 2024-01-09 12:00:00 +0000.
std::optional<records::Date> formattedDate(std::string_view text)
{
    // Ten characters of date, eight of time, five of offset and two spaces make 25. With the
    // length settled first, the fixed positions below can be indexed without going past the end.
    if (text.size() != 25 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
        text[16] != ':' || text[19] != ' ' || (text[20] != '+' && text[20] != '-'))
        return std::nullopt;
    auto year = fixedDigits(text, 0, 4), month = fixedDigits(text, 5, 2), day = fixedDigits(text, 8, 2);
    auto hour = fixedDigits(text, 11, 2), minute = fixedDigits(text, 14, 2), second = fixedDigits(text, 17, 2);
    auto offsetHours = fixedDigits(text, 21, 2), offsetMinutes = fixedDigits(text, 23, 2);
    if (!year || !month || !day || !hour || !minute || !second || !offsetHours || !offsetMinutes) return std::nullopt;
    if (*offsetHours > 23 || *offsetMinutes > 59) return std::nullopt;
    // The offset is in seconds east of UTC: "-0530" gives -(5 * 3600 + 30 * 60) = -19800.
    int offset = (*offsetHours * 3600 + *offsetMinutes * 60) * (text[20] == '-' ? -1 : 1);
    return docker_text::civilDate(*year, *month, *day, *hour, *minute, *second, offset);
}

std::string joined(const std::vector<std::string_view>& pieces)
{
    std::string out;
    for (auto piece : pieces) {
        if (!out.empty()) out += ' ';
        out += piece;
    }
    return out;
}

// "2024-01-09 12:00:00 +0000 UTC": the zone name is dropped.
std::optional<records::Date> imageDate(std::string_view text)
{
    auto pieces = split(text, ' ');
    // Fewer than three pieces need no check here, since the joined text then misses the 25
    // characters formattedDate asks for.
    if (pieces.size() > 3) pieces.resize(3);
    return formattedDate(joined(pieces));
}

// "2024-01-15 10:20:30.123456789 +0000 UTC": fractional seconds and the zone name are dropped.
std::optional<records::Date> cacheDate(std::string_view text)
{
    auto pieces = split(text, ' ');
    if (pieces.size() < 3) return std::nullopt;
    // Without a point, find gives npos and substr keeps the whole time; "10:20:30.123456789"
    // becomes "10:20:30".
    auto time = pieces[1].substr(0, pieces[1].find('.'));
    if (time.empty()) return std::nullopt;
    return formattedDate(joined({pieces[0], time, pieces[2]}));
}

// One JSON value read from `text`, with whatever follows it left unread.
std::optional<Json> leadingJSONObject(std::string_view text)
{
    std::istringstream stream{std::string(text)};
    Json value;
    try {
        stream >> value;
    } catch (const Json::exception&) {
        return std::nullopt;
    }
    if (!value.is_object()) return std::nullopt;
    return value;
}

// Finds the JSON among other text, such as lines a shell prints first. Only a brace that is the
// first non-blank character of a line is tried, so "Welcome {you}" is passed over; an object that
// starts there may still run over several lines. When a brace doesn't open a readable object, the
// search goes on at the next line.
std::optional<Json> firstObjectBeginningALine(std::string_view output)
{
    std::size_t lineStart = 0;
    while (lineStart < output.size()) {
        auto at = output.find_first_not_of(" \t\r", lineStart);
        if (at == std::string_view::npos) break;
        if (output[at] == '{')
            if (auto object = leadingJSONObject(output.substr(at))) return object;
        auto feed = output.find('\n', lineStart);
        if (feed == std::string_view::npos) break;
        lineStart = feed + 1;
    }
    return std::nullopt;
}

// The flags are expected as the text "true"; a JSON boolean isn't a string and reads as false.
bool isTrueText(const Json& object, const char* key) { return stringField(object, key) == "true"; }

} // namespace

DockerInventory::Image::Image(std::string imageID, std::string repository, std::string tag, std::int64_t containers,
                              std::uint64_t sizeBytes, std::uint64_t uniqueBytes,
                              std::optional<records::Date> createdAt, std::string createdSince)
    : imageID(std::move(imageID)), repository(std::move(repository)), tag(std::move(tag)), containers(containers),
      sizeBytes(sizeBytes), uniqueBytes(uniqueBytes), createdAt(createdAt), createdSince(std::move(createdSince))
{
    // reference() reads the members, which are set by now; the parameters of the same names have
    // been moved from. An image with a full name thus starts with that one name, and withNames
    // adds the others.
    if (auto name = reference()) names.push_back(*name);
}

// Repository and tag are part of it because two records can share an imageID and differ only in
// tag.
std::string DockerInventory::Image::id() const { return imageID + " " + repository + ":" + tag; }

std::string DockerInventory::Image::displayName() const
{
    if (repository == none) return "Untagged image";
    if (tag == none) return repository;
    return repository + ":" + tag;
}

std::string DockerInventory::Image::shortID() const
{
    static constexpr std::string_view prefix = "sha256:";
    std::string bare;
    std::string_view rest = imageID;
    // Every occurrence of the prefix is cut out, not just a leading one, before the first 12
    // characters are taken: "sha256:0123456789abcdef" gives "0123456789ab". A shorter ID comes
    // back whole.
    for (auto at = rest.find(prefix); at != std::string_view::npos; at = rest.find(prefix)) {
        bare += rest.substr(0, at);
        rest.remove_prefix(at + prefix.size());
    }
    bare += rest;
    return bare.substr(0, 12);
}

std::optional<std::string> DockerInventory::Image::reference() const
{
    if (repository == none || tag == none) return std::nullopt;
    return repository + ":" + tag;
}

std::vector<std::string> DockerInventory::Image::otherNames() const
{
    auto own = reference();
    std::vector<std::string> out;
    // When the image has no reference of its own, `own` is empty and differs from every name, so
    // all of them are returned.
    for (const auto& name : names)
        if (name != own) out.push_back(name);
    return out;
}

// Docker names a volume created without a name with 64 hexadecimal digits, so the form of the name
// is the test.
bool DockerInventory::Volume::isAnonymous() const
{
    return name.size() == 64 && std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

// An entry without a date is left out, as its age can't be shown. One aged exactly `seconds` is
// included.
std::vector<DockerInventory::BuildCache::Entry> DockerInventory::BuildCache::reclaimableUnusedFor(
    double seconds, records::Date now) const
{
    std::vector<Entry> out;
    for (const auto& entry : reclaimable)
        if (entry.lastUsed && now.timeIntervalSince(*entry.lastUsed) >= seconds) out.push_back(entry);
    return out;
}

// The counterpart of reclaimableUnusedFor for entries listed in ofRemovedImages: it skips just
// those that one returns for the same arguments, so adding both results counts no entry twice.
// Entries without a date belong here.
std::vector<DockerInventory::BuildCache::Entry> DockerInventory::BuildCache::leftByRemovedImages(
    double seconds, records::Date now) const
{
    std::vector<Entry> out;
    for (const auto& entry : reclaimable) {
        if (entry.id.empty() || !ofRemovedImages.contains(entry.id)) continue;
        if (entry.lastUsed && now.timeIntervalSince(*entry.lastUsed) >= seconds) continue;
        out.push_back(entry);
    }
    return out;
}

std::optional<DockerInventory> DockerInventory::parse(std::string_view output)
{
    auto root = firstObjectBeginningALine(output);
    if (!root) return std::nullopt;
    // Another answer that happens to be an object (an error, a newer format) is no inventory,
    // not an empty one.
    auto images = root->find("Images");
    // A null list is accepted as well as an array and means no images, since Go writes an empty
    // list that was never filled as null. A missing key or another type rejects the whole answer.
    if (images == root->end() || !(images->is_array() || images->is_null())) return std::nullopt;

    DockerInventory inventory;
    for (const auto& object : listField(*root, "Images")) {
        if (!object.is_object()) continue;
        inventory.images.emplace_back(stringField(object, "ID"), stringField(object, "Repository"),
                                      stringField(object, "Tag"), numberField(object, "Containers"),
                                      sizeField(object, "Size"), sizeField(object, "UniqueSize"),
                                      imageDate(stringField(object, "CreatedAt")), stringField(object, "CreatedSince"));
        // Docker repeats the layers shared by all images on each of them: the largest is the shared total.
        inventory.sharedBytes = std::max(inventory.sharedBytes, sizeField(object, "SharedSize"));
    }
    for (const auto& object : listField(*root, "Containers")) {
        if (!object.is_object()) continue;
        inventory.containers.push_back(Container{stringField(object, "ID"), stringField(object, "Names"),
                                                 stringField(object, "Image"), stringField(object, "State"),
                                                 stringField(object, "Status"), sizeField(object, "Size")});
    }
    for (const auto& object : listField(*root, "Volumes")) {
        if (!object.is_object()) continue;
        inventory.volumes.push_back(
            Volume{stringField(object, "Name"), numberField(object, "Links"), sizeField(object, "Size")});
    }
    auto& cache = inventory.buildCache;
    for (const auto& object : listField(*root, "BuildCache")) {
        if (!object.is_object()) continue;
        // Counts shared records too, unlike totalBytes, which takes only those below the shared
        // branch.
        cache.entries += 1;
        auto bytes = sizeField(object, "Size");
        auto id = stringField(object, "ID");
        // A shared record is an image layer, already counted under the images, as Docker's own sum has it.
        if (isTrueText(object, "Shared")) {
            // The ID is moved out here or into the reclaimable entry further down, not both,
            // because this branch leaves the loop round.
            if (!id.empty()) cache.imageLayers.push_back(std::move(id));
            cache.imageLayerBytes = saturatingAdd(cache.imageLayerBytes, bytes);
            continue;
        }
        cache.totalBytes = saturatingAdd(cache.totalBytes, bytes);
        // A record in use stays in totalBytes but is offered neither as reclaimable nor in
        // reclaimableBytes.
        if (isTrueText(object, "InUse")) continue;
        auto lastUsed = cacheDate(stringField(object, "LastUsedAt"));
        // A record that was never used has no readable last use, so its age is counted from its
        // creation.
        if (!lastUsed) lastUsed = cacheDate(stringField(object, "CreatedAt"));
        cache.reclaimable.push_back(BuildCache::Entry{lastUsed, bytes, std::move(id)});
        cache.reclaimableBytes = saturatingAdd(cache.reclaimableBytes, bytes);
    }
    return inventory;
}

// Returns a copy in which each record carries all names of its image. The list has one "ID, tab,
// repository:tag" line per name, so an image tagged app:1 and app:2 ends with both names on both
// records, its own first. An image the list doesn't mention keeps the names it had.
DockerInventory DockerInventory::withNames(std::string_view imageList) const
{
    std::map<std::string, std::vector<std::string>, std::less<>> listed;
    for (auto line : split(imageList, '\n')) {
        auto pieces = docker_text::splitOnce(line, '\t');
        // A name with the placeholder on either side of the colon is dropped, because docker can't
        // be told to remove it.
        if (pieces.size() != 2 || pieces[1].find(none) != std::string_view::npos) continue;
        auto& names = listed[std::string(pieces[0])];
        if (std::find(names.begin(), names.end(), pieces[1]) == names.end()) names.emplace_back(pieces[1]);
    }

    DockerInventory out = *this;
    // The copy loses its engine, so read has to set the engine after calling this.
    out.engine.reset();
    for (auto& image : out.images) {
        auto found = listed.find(image.imageID);
        if (found == listed.end()) continue;
        for (const auto& name : found->second)
            if (std::find(image.names.begin(), image.names.end(), name) == image.names.end())
                image.names.push_back(name);
    }
    return out;
}

// Expects "operating system|host name". The system is tried first, and the host name only decides
// when the system text names no known engine; an unknown engine gives no name rather than a guess.
std::optional<std::string> DockerInventory::engineName(std::string_view info)
{
    auto start = info.find_first_not_of(" \t\r\n");
    auto end = info.find_last_not_of(" \t\r\n");
    info = start == std::string_view::npos ? std::string_view() : info.substr(start, end - start + 1);
    auto pieces = docker_text::splitOnce(info, '|');
    std::string_view system = pieces.size() > 0 ? pieces[0] : std::string_view();
    std::string_view host = pieces.size() > 1 ? pieces[1] : std::string_view();
    if (system.find("OrbStack") != std::string_view::npos) return "OrbStack";
    if (system.find("Docker Desktop") != std::string_view::npos) return "Docker Desktop";
    if (host.starts_with("colima")) return "Colima";
    if (host.find("rancher-desktop") != std::string_view::npos) return "Rancher Desktop";
    return std::nullopt;
}

// Two tags of one image are two records with the same bytes. insert reports whether the ID is new,
// and only then is the size added: records A 100, A 100, B 50 give 150.
std::uint64_t DockerInventory::uniqueBytes(const std::vector<Image>& images)
{
    std::set<std::string_view> seen;
    std::uint64_t sum = 0;
    for (const auto& image : images)
        if (seen.insert(image.imageID).second) sum = saturatingAdd(sum, image.uniqueBytes);
    return sum;
}

// Works on records, so an unused image with two tags gives two rows; unusedImageBytes still counts
// its bytes once.
std::vector<DockerInventory::Image> DockerInventory::unusedImages() const
{
    std::vector<Image> out;
    for (const auto& image : images)
        if (image.containers <= 0) out.push_back(image);
    // Docker lists images in no settled order: equal sizes go by name, then id, so rows stay put.
    std::stable_sort(out.begin(), out.end(), [](const Image& a, const Image& b) {
        // The largest unique size comes first, as that is what removing the image alone gives
        // back.
        if (a.uniqueBytes != b.uniqueBytes) return a.uniqueBytes > b.uniqueBytes;
        if (a.displayName() != b.displayName()) return a.displayName() < b.displayName();
        return a.imageID < b.imageID;
    });
    return out;
}

std::uint64_t DockerInventory::unusedImageBytes() const
{
    std::vector<Image> unused;
    for (const auto& image : images)
        if (image.containers <= 0) unused.push_back(image);
    return uniqueBytes(unused);
}

std::uint64_t DockerInventory::Totals::sum() const
{
    return saturatingAdd(saturatingAdd(images, containers), saturatingAdd(volumes, buildCache));
}

// The engine's summary is preferred when there is one. Otherwise images with unique sizes 100, 80
// and 50 on a shared base of 300 give 530.
std::uint64_t DockerInventory::totalImageBytes() const
{
    // Unique bytes plus the largest shared size is right only while every image shares one base.
    if (totals) return totals->images;
    return saturatingAdd(uniqueBytes(images), sharedBytes);
}

// Uses the measured layer sum when there is one and otherwise the smaller of two upper bounds.
// Take a base of 300, images in use of 400 and 380 in all, and an unused one with 50 of its own:
// the total is 530, whole sizes add up to 780, the total less the unused part is 480, so the
// result is 480.
std::uint64_t DockerInventory::inUseImageBytes() const
{
    std::vector<Image> inUse;
    std::set<std::string_view> seen;
    std::uint64_t stacked = 0;
    for (const auto& image : images) {
        if (image.containers <= 0) continue;
        inUse.push_back(image);
        if (seen.insert(image.imageID).second) stacked = saturatingAdd(stacked, image.sizeBytes);
    }
    if (inUse.empty()) return 0;
    const auto total = totalImageBytes();
    // The layer sum and the total come from different readings, so the cap keeps the part in use
    // from exceeding the whole.
    if (inUseLayerBytes) return std::min(*inUseLayerBytes, total);
    // Without the layer lists: no more than the images' whole sizes, nor than what the unused
    // images don't hold alone.
    const auto unused = unusedImageBytes();
    // The comparison guards the subtraction: these are unsigned, and an unused sum above the total
    // would wrap to a huge number.
    return std::min(stacked, total > unused ? total - unused : 0);
}

std::uint64_t DockerInventory::totalBytes() const
{
    if (totals) return totals->sum();
    auto sum = totalImageBytes();
    for (const auto& container : containers) sum = saturatingAdd(sum, container.sizeBytes);
    for (const auto& volume : volumes) sum = saturatingAdd(sum, volume.sizeBytes);
    // Cache records that are image layers aren't in buildCache.totalBytes, so they don't count
    // again on top of the images.
    return saturatingAdd(sum, buildCache.totalBytes);
}

// Containers and volumes are left out; only unused images and reclaimable cache count.
std::uint64_t DockerInventory::cleanableBytes() const
{
    return saturatingAdd(unusedImageBytes(), buildCache.reclaimableBytes);
}

// Widens a choice of records to every record of the same images, in the inventory's order. Records
// with containers are kept, so a caller that removes must still filter, as removeCommand does.
std::vector<DockerInventory::Image> DockerInventory::allNames(const std::vector<Image>& of) const
{
    std::set<std::string_view> ids;
    for (const auto& image : of) ids.insert(image.imageID);
    std::vector<Image> out;
    for (const auto& image : images)
        if (ids.count(image.imageID)) out.push_back(image);
    return out;
}

// Builds one command for all unused images given, or none when every one has containers. An image
// named app:1 and app:2 adds both names; one with a single name or none adds its ID.
std::optional<ToolCommand> DockerInventory::removeCommand(const std::vector<Image>& images)
{
    // Holds pointers into `images`, which saves copying and lets the inner loop gather names from
    // all records of an image.
    std::vector<const Image*> considered;
    for (const auto& image : images)
        if (image.containers <= 0) considered.push_back(&image);
    if (considered.empty()) return std::nullopt;

    // Ids and names come from Docker's output; after "--" none can pass for an option.
    ToolCommand command{"docker", {"image", "rm", "--"}};
    std::set<std::string_view> handled;
    for (const auto* image : considered) {
        // The first record of an image handles all of them; a second round would name the image
        // again after it is gone.
        if (!handled.insert(image->imageID).second) continue;
        std::vector<std::string> names;
        for (const auto* other : considered) {
            if (other->imageID != image->imageID) continue;
            for (const auto& name : other->names)
                if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
        }
        // Removing by id fails while two names point at the image; by each name it goes.
        if (names.size() >= 2) command.arguments.insert(command.arguments.end(), names.begin(), names.end());
        else command.arguments.push_back(image->imageID);
    }
    return command;
}

// Gives each unused image a command of its own, so that one refused removal doesn't hide how the
// others went.
std::vector<DockerInventory::Removal> DockerInventory::removals(const std::vector<Image>& images)
{
    std::vector<Removal> out;
    std::set<std::string_view> handled;
    for (const auto& image : images) {
        if (image.containers > 0 || !handled.insert(image.imageID).second) continue;
        std::vector<Image> records;
        for (const auto& other : images)
            if (other.imageID == image.imageID && other.containers <= 0) records.push_back(other);
        // The records include the image itself, which has no containers, so there is a command to
        // take here.
        auto command = removeCommand(records);
        if (!command) continue;
        std::vector<std::string> names;
        for (const auto& record : records)
            for (const auto& name : record.names)
                if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
        std::string name;
        for (const auto& each : names) name += (name.empty() ? "" : ", ") + each;
        // An image with no usable name is told apart by its short ID, as in "Untagged image
        // 0123456789ab".
        if (name.empty()) name = image.displayName() + " " + image.shortID();
        out.push_back({std::move(*command), std::move(name)});
    }
    return out;
}

// The first phrase found in the output wins, in the table's order. Output with none of them gives
// no value, so the caller must have another text ready.
std::optional<std::string> DockerInventory::refusal(std::string_view output)
{
    // The engine's conflict answers, as it words them when it keeps an image.
    static const std::vector<std::pair<std::string_view, std::string_view>> known{
        {"being used by running container", "is used by a running container"},
        {"being used by stopped container", "is used by a stopped container"},
        {"is using its referenced image", "is used by a container"},
        {"has dependent child images", "has images built on it"},
        {"No such image", "is no longer there"},
    };
    for (const auto& [words, plain] : known)
        if (output.find(words) != std::string_view::npos) return std::string(plain);
    return std::nullopt;
}

std::optional<ToolCommand> DockerInventory::pruneCacheEntryCommand(std::string_view id)
{
    // Anything but letters and digits would be read as more of the pattern: "." alone matches
    // every record.
    const bool plain = !id.empty() && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
    if (!plain) return std::nullopt;
    // The filter is a pattern, and the anchors hold it to one record: without them "abc" would
    // also match "xabcd". The -f skips docker's question, which nobody could answer here.
    return ToolCommand{"docker", {"builder", "prune", "-f", "--filter", "id=^" + std::string(id) + "$"}};
}

// Adds up what docker reports as deleted. "Untagged:" lines free nothing and are ignored, and
// deleted layers that match no image in the list add nothing.
std::uint64_t DockerInventory::freed(std::string_view output, const std::vector<Image>& images)
{
    static constexpr std::string_view prefix = "Deleted: ";
    std::vector<std::string_view> deleted;
    for (auto line : split(output, '\n')) {
        line = docker_text::trimmedBlanks(line);
        if (line.starts_with(prefix)) deleted.push_back(line.substr(prefix.size()));
    }
    std::vector<Image> removed;
    for (const auto& image : images) {
        const auto shortID = image.shortID();
        // The listed ID and the reported one may each be full or shortened, with or without the
        // prefix. The empty short ID is excluded because every text ends with it.
        bool gone = std::any_of(deleted.begin(), deleted.end(), [&](std::string_view id) {
            return id == image.imageID || std::string_view(image.imageID).ends_with(id) ||
                   (!shortID.empty() && id.ends_with(shortID));
        });
        if (gone) removed.push_back(image);
    }
    return uniqueBytes(removed);
}

ToolCommand DockerInventory::totalsCommand() { return {"docker", {"system", "df", "--format", "{{json .}}"}}; }

std::optional<DockerInventory::Totals> DockerInventory::parseTotals(std::string_view output)
{
    std::optional<std::uint64_t> images, containers, volumes, cache;
    for (auto line : split(output, '\n')) {
        line = docker_text::trimmedBlanks(line);
        if (!line.starts_with('{')) continue;
        auto object = leadingJSONObject(line);
        if (!object) continue;
        auto size = stringField(*object, "Size");
        auto bytes = DockerSize::bytes(size);
        // A size Docker would never write is no figure, not 0.
        if (bytes == 0 && !size.starts_with('0')) return std::nullopt;
        const auto type = stringField(*object, "Type");
        if (type == "Images") images = bytes;
        else if (type == "Containers") containers = bytes;
        else if (type == "Local Volumes") volumes = bytes;
        else if (type == "Build Cache") cache = bytes;
    }
    // All four kinds are needed, since a sum with one absent would look complete and be too low.
    if (!images || !containers || !volumes || !cache) return std::nullopt;
    return Totals{*images, *containers, *volumes, *cache};
}

std::optional<DockerInventory::Totals> DockerInventory::readTotals(const Run& run)
{
    // Another reading of the engine's disk usage (the page's, a scan's) makes it refuse this one
    // for as long as that one runs.
    for (int attempt = 0; attempt < 3; ++attempt) {
        auto answer = run(totalsCommand());
        if (answer.succeeded()) return parseTotals(answer.output);
        if (answer.output.find("already running") == std::string::npos) break;
    }
    return std::nullopt;
}

// Pairs each layer with its size. The layer list runs from the base up while the history runs from
// the newest entry down, hence the reversal. For two layers and the history 5, 0, 100 the reversed
// sizes are 100, 0, 5; they outnumber the layers, so the zero goes and 100, 5 remain.
std::optional<DockerInventory::LayerStack> DockerInventory::layerStack(std::string_view layers,
                                                                      std::string_view history)
{
    LayerStack stack;
    for (auto layer : split(layers, ' '))
        if (auto id = docker_text::trimmedBlanks(layer); !id.empty() && id != "\r") stack.layers.emplace_back(id);
    std::vector<std::uint64_t> entries;
    for (auto line : split(history, '\n')) {
        line = docker_text::trimmedBlanks(line);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        std::uint64_t value = 0;
        auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), value);
        // One size that isn't a plain number rejects the stack, because leaving it out would shift
        // the sizes onto the wrong layers.
        if (error != std::errc() || end != line.data() + line.size()) return std::nullopt;
        entries.push_back(value);
    }
    std::reverse(entries.begin(), entries.end());
    if (stack.layers.empty()) return std::nullopt;
    // With equal counts the zeros stay: each then belongs to a real, empty layer.
    if (entries.size() != stack.layers.size()) {
        // Entries such as ENV add no layer and no bytes.
        std::erase(entries, 0);
        // If an empty layer and an ENV entry both had 0, too few sizes are left and nothing tells
        // which was which. The caller then counts the image whole.
        if (entries.size() != stack.layers.size()) return std::nullopt;
    }
    stack.bytes = std::move(entries);
    return stack;
}

// A layer is shared only when everything beneath it is the same too, so the key is the whole chain
// from the base. Stacks A B with 100, 20 and A C with 100, 30 give 100 + 20 + 30 = 150; B on
// another base would count again.
std::uint64_t DockerInventory::layerBytes(const std::vector<LayerStack>& stacks)
{
    std::set<std::string> seen;
    std::uint64_t sum = 0;
    for (const auto& stack : stacks) {
        std::string chain;
        for (std::size_t i = 0; i < stack.layers.size() && i < stack.bytes.size(); ++i) {
            chain += stack.layers[i];
            chain += ' ';
            if (seen.insert(chain).second) sum = saturatingAdd(sum, stack.bytes[i]);
        }
    }
    return sum;
}

namespace {

// The layer lists of the images in use, read a few images at a time.
std::optional<std::uint64_t> readInUseLayers(const DockerInventory& inventory, const DockerInventory::Run& run)
{
    // Points into inventory.images, so the inventory must stay unchanged until this returns. Only
    // the first record of an image is asked about, and an empty ID is no usable argument.
    std::vector<const DockerInventory::Image*> inUse;
    std::set<std::string_view> seen;
    for (const auto& image : inventory.images)
        if (image.containers > 0 && !image.imageID.empty() && seen.insert(image.imageID).second)
            inUse.push_back(&image);
    if (inUse.empty()) return std::nullopt;

    ToolCommand inspect{"docker", {"image", "inspect", "--format", "{{.Id}}{{range .RootFS.Layers}} {{.}}{{end}}", "--"}};
    for (const auto* image : inUse) inspect.arguments.push_back(image->imageID);
    // async copies `run`, but the copies work at the same time as the history calls below, so
    // whatever `run` calls must bear use from several threads.
    auto inspected = std::async(std::launch::async, run, inspect);

    constexpr std::size_t atOnce = 8;
    std::vector<std::string> histories(inUse.size());
    std::vector<bool> answered(inUse.size(), false);
    // A batch is finished before the next starts, which keeps at most eight history commands going
    // at once.
    for (std::size_t start = 0; start < inUse.size(); start += atOnce) {
        std::vector<std::future<ToolCommandResult>> batch;
        for (std::size_t i = start; i < std::min(inUse.size(), start + atOnce); ++i)
            batch.push_back(std::async(std::launch::async, run,
                                       ToolCommand{"docker", {"history", "--no-trunc", "--human=false", "--format",
                                                              "{{.Size}}", "--", inUse[i]->imageID}}));
        // Answers are stored here on the calling thread. The tasks must not write `answered`
        // themselves: vector<bool> packs its flags into shared bytes.
        for (std::size_t i = 0; i < batch.size(); ++i) {
            auto answer = batch[i].get();
            answered[start + i] = answer.succeeded();
            histories[start + i] = std::move(answer.output);
        }
    }
    auto layers = inspected.get();
    if (!layers.succeeded()) return std::nullopt;
    std::map<std::string, std::string, std::less<>> layersByID;
    for (auto line : split(layers.output, '\n')) {
        // The first space parts the image ID from its layers, which stay one text for layerStack
        // to split.
        auto pieces = docker_text::splitOnce(line, ' ');
        if (pieces.size() == 2) layersByID.emplace(std::string(pieces[0]), std::string(pieces[1]));
    }

    std::vector<DockerInventory::LayerStack> stacks;
    for (std::size_t i = 0; i < inUse.size(); ++i) {
        auto found = layersByID.find(inUse[i]->imageID);
        std::optional<DockerInventory::LayerStack> stack;
        if (found != layersByID.end() && answered[i]) stack = DockerInventory::layerStack(found->second, histories[i]);
        // An image whose lists don't fit counts whole, as a layer of its own.
        if (!stack) stack = DockerInventory::LayerStack{{"image " + inUse[i]->imageID}, {inUse[i]->sizeBytes}};
        stacks.push_back(std::move(*stack));
    }
    return DockerInventory::layerBytes(stacks);
}

} // namespace

platform::Result<DockerInventory> DockerInventory::read(const Run& run)
{
    // The names and the engine don't wait for the disk usage. The summary does: the engine
    // refuses a second disk-usage reading while one runs.
    auto listRun = std::async(std::launch::async, run,
                              ToolCommand{"docker", {"image", "ls", "--no-trunc", "--format", "{{.ID}}\t{{.Repository}}:{{.Tag}}"}});
    auto infoRun = std::async(std::launch::async, run, ToolCommand{"docker", {"info", "--format", "{{.OperatingSystem}}|{{.Name}}"}});
    // Runs on the calling thread, so the two readings below start only after it has ended.
    auto usage = run(ToolCommand{"docker", {"system", "df", "-v", "--format", "{{json .}}"}});
    std::optional<DockerInventory> inventory;
    if (usage.succeeded()) inventory = parse(usage.output);
    std::future<std::optional<Totals>> totalsRun;
    std::future<std::optional<std::uint64_t>> layersRun;
    if (inventory) {
        totalsRun = std::async(std::launch::async, [&run] { return readTotals(run); });
        // Both tasks hold references. The futures are declared after `inventory` and so are
        // destroyed before it, and a future from async waits for its task when destroyed.
        layersRun = std::async(std::launch::async, [&run, &inventory] { return readInUseLayers(*inventory, run); });
    }
    auto list = listRun.get();
    auto info = infoRun.get();
    // Refused before it ran: nothing is known of the engine, and the reason is Korvane's.
    if (usage.wasRefused()) return platform::Failure{EPERM, usage.output};
    if (!usage.succeeded()) return platform::Failure{0, usage.failureReason().value_or("Docker didn't answer.")};
    if (!inventory) return platform::Failure{0, std::string(unreadableUsage)};

    auto totals = totalsRun.get();
    // Both results must be in before the next step, which replaces the inventory while the layer
    // task could still be pointing into it.
    auto inUseLayers = layersRun.get();
    if (list.succeeded()) inventory = inventory->withNames(list.output);
    // Has to follow withNames, whose copy comes back without an engine.
    if (info.succeeded()) inventory->engine = engineName(info.output);
    inventory->totals = totals;
    inventory->inUseLayerBytes = inUseLayers;
    return std::move(*inventory);
}

platform::Result<DockerInventory> DockerInventory::read(const ToolCommandRunner& runner)
{
    // One login shell for the three commands: its PATH doesn't change between them.
    auto once = runner;
    if (!once.path) {
        auto trusted = ShellEnvironment::toolPath();
        once.path = trusted.path;
        once.leftOut = std::move(trusted.leftOut);
    }
    // The lambda refers to `once`, which works because the other read collects all its tasks
    // before it returns. It is called from several threads at the same time.
    return read([&](const ToolCommand& command) { return once.run(command); });
}

} // namespace korvane::devdata
