/*
 * Keeps a recency list of textures and a map from key to list position, which change together with
 * the byte total. A lookup moves its entry to the front, and eviction takes from the back, so what
 * was used last survives longest. Inserting or lowering the budget triggers eviction.
 */
#include "engine/sdl/texture_cache.h"

#include <SDL.h>

namespace engine::sdl {

TextureCache::~TextureCache() {
    clear();
}

SDL_Texture* TextureCache::find(const std::string& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    // Splicing relinks the node without copying it, so the iterator held in the index stays valid.
    entries_.splice(entries_.begin(), entries_, it->second);
    return it->second->texture;
}

SDL_Texture* TextureCache::insert(const std::string& key, SDL_Texture* texture, std::size_t bytes) {
    if (auto it = index_.find(key); it != index_.end()) {
        bytes_ -= it->second->bytes;
        // Storing the same texture again under its key must not destroy it.
        if (it->second->texture != texture) SDL_DestroyTexture(it->second->texture);
        entries_.erase(it->second);
        index_.erase(it);
    }
    entries_.push_front({key, texture, bytes});
    index_[key] = entries_.begin();
    bytes_ += bytes;
    evictOverBudget();
    return texture;
}

void TextureCache::setBudget(std::size_t budgetBytes) {
    budget_ = budgetBytes;
    evictOverBudget();
}

void TextureCache::evictOverBudget() {
    // SDL flushes queued draws that still use a texture before destroying it, so evicting in
    // the middle of a frame is safe.
    while (bytes_ > budget_ && entries_.size() > 1) {
        Entry& last = entries_.back();
        bytes_ -= last.bytes;
        SDL_DestroyTexture(last.texture);
        // The key lives inside the entry, so the index is cleared before the entry is popped.
        index_.erase(last.key);
        entries_.pop_back();
    }
}

void TextureCache::clear() {
    for (Entry& e : entries_)
        SDL_DestroyTexture(e.texture);
    entries_.clear();
    index_.clear();
    bytes_ = 0;
}

}  // namespace engine::sdl
