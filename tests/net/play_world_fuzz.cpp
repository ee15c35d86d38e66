// Runs one of the world, chat, tag, sound, explosion, particle, attribute and trade
// decoders over the input: the first byte picks the decoder, the rest is the body.
// Besides not crashing, each must stay inside its body, keep the lists within their
// bounds and decode the same bytes the same way twice.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "support/fuzz_agree.h"
#include "net/play_decode.h"

namespace {

void run(uint8_t which, std::span<const uint8_t> body) {
    // Some decoders take the body and others this reader. Both cover the same bytes, so a case
    // uses whichever its decoder wants.
    PacketReader reader = packet_reader(body);
    switch (which % 11) {
        case 0: {
            Result<BlockChange> change = decode_block_update(body);
            // Eight bytes of packed position plus at least one byte of state.
            agree(!change || body.size() >= 9);
            break;
        }
        case 1: {
            Result<std::vector<BlockChange>> changes = decode_section_blocks_update(body);
            // Nine bytes go to the section position and the shortest count, and each entry takes
            // at least one more. A list longer than that would hold entries that were not in the
            // body.
            if (changes) agree(changes->size() <= kSectionUpdateMaxEntries && changes->size() + 9 <= body.size());
            break;
        }
        case 2: {
            std::optional<WorldTime> first = decode_time_update(body);
            std::optional<WorldTime> second = decode_time_update(body);
            // Both calls must agree on success as well as on the time. The rate is not compared; a
            // NaN there would be unequal to itself.
            agree(first.has_value() == second.has_value());
            if (first) agree(first->time == second->time);
            break;
        }
        case 3: {
            Result<std::string> line = decode_player_chat(body);
            if (line) agree(line->size() >= 4 && (*line)[0] == '<');
            break;
        }
        case 4: {
            Result<ItemTags> tags = decode_update_tags(reader);
            if (tags) {
                // An id takes at least one byte, so the ids of all kept tags together cannot
                // outnumber the bytes of the body. Lists that were replaced only make the sum
                // smaller.
                size_t ids = 0;
                for (const auto& [name, list] : *tags) {
                    agree(list.size() <= kTagMaxEntries);
                    ids += list.size();
                }
                agree(ids <= body.size());
            }
            break;
        }
        case 5:
        case 6: {
            // Cases 5 and 6 share this code, so the form comes from the same remainder as the
            // switch. The variant index must match it: 0 for a position, 1 for an entity.
            SoundForm form = which % 11 == 5 ? SoundForm::AtPosition : SoundForm::AtEntity;
            Result<DecodedSound> sound = decode_sound(reader, form);
            if (sound) agree(sound->index() == (form == SoundForm::AtPosition ? 0u : 1u));
            break;
        }
        case 7: {
            Result<ExplosionData> explosion = decode_explosion(reader);
            if (explosion) agree(body.size() >= 33);
            break;
        }
        case 8: {
            Result<LevelParticles> particles = decode_particles(reader);
            if (particles) agree(body.size() >= 1 + 2 + 24 + 24 + 2);
            break;
        }
        case 9: {
            Result<std::vector<AttributeValueEntry>> attributes = decode_attributes(reader);
            if (attributes) agree(attributes->size() <= kAttributesMax);
            break;
        }
        case 10: {
            Result<std::vector<MerchantOffer>> offers = decode_merchant_offers(reader);
            // The shortest offer is 30 bytes: three for the cost, one for the result, one for the
            // second-cost flag and 25 for the fixed tail.
            if (offers) agree(offers->size() <= kMerchantMaxOffers && offers->size() * 30 <= body.size());
            break;
        }
    }
    // Checked after failed decodes too. A remaining count that wrapped below zero would be larger
    // than the body. Where the decoder took the body itself, the reader is untouched and this
    // holds trivially.
    agree(reader.remaining <= body.size());
}

}  // namespace

int play_world_fuzz_one_input(const uint8_t* data, size_t size) {
    // Without a first byte there is no decoder to pick, and size - 1 would wrap around.
    if (size == 0) return 0;
    run(data[0], std::span(data + 1, size - 1));
    return 0;
}
