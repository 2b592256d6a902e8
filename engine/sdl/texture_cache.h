// Owns the textures that the canvas makes (rasterised sprites, rendered texts), keyed by what
// they were made from. Least recently used ones go once their bytes pass the budget, so a
// scene with many texts or a window resized often cannot grow video memory without bound.
#pragma once

#include <cstddef>
#include <list>
#include <string>
#include <unordered_map>

struct SDL_Texture;

namespace engine::sdl {

class TextureCache {
public:
    explicit TextureCache(std::size_t budgetBytes) : budget_(budgetBytes) {}
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The texture stored under `key`, marked as just used; nullptr when there is none.
    SDL_Texture* find(const std::string& key);
    // Takes ownership; evicts the least recently used others while over budget. The new
    // entry itself always stays, even when it alone is larger than the budget.
    SDL_Texture* insert(const std::string& key, SDL_Texture* texture, std::size_t bytes);
    void clear();
    // A new budget; evicts down to it at once when it shrank.
    void setBudget(std::size_t budgetBytes);

    std::size_t bytes() const { return bytes_; }
    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        std::string key;
        SDL_Texture* texture;
        std::size_t bytes;
    };
    void evictOverBudget();

    std::size_t budget_;
    std::size_t bytes_ = 0;
    std::list<Entry> entries_;  // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};

}  // namespace engine::sdl
