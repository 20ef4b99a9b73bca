// The list rules the profile and macro lists share: items with an id, a stored and a shown name.
#pragma once

#include "keys/NameRules.h"

#include <vector>

// The id of item `selected`, 0 when the index is outside the list.
template <class Item> int SelectedItemId(const std::vector<Item>& items, int selected) {
    return selected >= 0 && selected < static_cast<int>(items.size()) ? items[selected].m_id : 0;
}

// The index of the item with id `id`, -1 when there is none.
template <class Item> int IndexOfItem(const std::vector<Item>& items, int id) {
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].m_id == id) return static_cast<int>(i);
    return -1;
}

// Shows every item's stored name as the current language shows names of `list`.
template <class Item> void ShowNamesInLanguage(std::vector<Item>& items, NamedList list) {
    for (Item& item : items)
        item.m_shownName = DisplayName(list, item.m_storedName);
}
