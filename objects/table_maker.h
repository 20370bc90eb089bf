// The maker in a row of a table of classes (object kinds, printer models): a new T, owned
// through the base class the table holds, which that base names as its TableBase.
#pragma once

#include <memory>

namespace quern {

template <typename T>
std::unique_ptr<typename T::TableBase> Make() {
    return std::make_unique<T>();
}

}  // namespace quern
