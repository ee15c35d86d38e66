#include "net/session_shared.h"

#include <utility>

std::string current_dimension_get(const CurrentDimension& dimension) {
    std::lock_guard guard(dimension.lock);
    return dimension.name;
}

void current_dimension_set(CurrentDimension& dimension, std::string name) {
    std::lock_guard guard(dimension.lock);
    dimension.name = std::move(name);
}

std::string server_brand(const ServerBrand& brand) {
    std::lock_guard guard(brand.lock);
    return brand.name;
}

void set_server_brand(ServerBrand& brand, std::string name) {
    std::lock_guard guard(brand.lock);
    brand.name = std::move(name);
}
