// A card storage library with every storage index, which the practice card lacks. It takes any PIN.
#include <algorithm>
#include <map>
#include <vector>

#pragma GCC visibility push(default)
#include "components/cardstorage/card_storage.h"
#pragma GCC visibility pop

namespace {

std::map<int, std::vector<unsigned char>> items;

}  // namespace

int PKI_STORAGE_Read(int item, const char*, unsigned char* data, int* length, char*) {
    const auto found = items.find(item);
    if (found == items.end()) {
        return cardstorage::kNoSuchItem;
    }
    std::ranges::copy(found->second, data);
    *length = static_cast<int>(found->second.size());
    return 0;
}

int PKI_STORAGE_Write(int item, const char*, const unsigned char* data, int length, char*) {
    items[item].assign(data, data + length);
    return 0;
}

int PKI_STORAGE_Delete(int item, const char*, char*) {
    items.erase(item);
    return 0;
}
