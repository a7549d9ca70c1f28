/*
 * Turns D-Bus replies into plain values by walking them with libdbus iterators. Readers of single
 * values start at openFirstValue, which also looks inside a variant; readers of arrays and the
 * extents struct open the message themselves. The type is checked before each basic read, because
 * libdbus writes whatever the message holds into the pointer it is given. Text is copied into
 * strings, so results outlive the reply.
 */
#include "backends/linux/AtSpiReply.h"

namespace nokto::atspi {

namespace {

// Reads a struct that starts with a string and an object path. The caller's iterator is not
// advanced, and out is left untouched on failure.
bool readObjectRef(DBusMessageIter* it, ObjectRef& out) {
    if (dbus_message_iter_get_arg_type(it) != DBUS_TYPE_STRUCT)
        return false;
    DBusMessageIter s;
    dbus_message_iter_recurse(it, &s);
    const char* bus = nullptr;
    const char* path = nullptr;
    if (dbus_message_iter_get_arg_type(&s) != DBUS_TYPE_STRING)
        return false;
    dbus_message_iter_get_basic(&s, &bus);
    dbus_message_iter_next(&s);
    if (dbus_message_iter_get_arg_type(&s) != DBUS_TYPE_OBJECT_PATH)
        return false;
    dbus_message_iter_get_basic(&s, &path);
    // Both pointers lead into the message's own memory; the assignment copies the text before the
    // message can be released.
    out = {bus, path};
    return true;
}

// The reply's first value, looked into when it is a variant (as property reads answer); false on an error
// reply or an empty one.
bool openFirstValue(const Reply& r, DBusMessageIter& it) {
    // Initialising the iterator fails when the reply carries no arguments, so an empty reply is
    // caught here.
    if (!r.ok() || !dbus_message_iter_init(r.message, &it))
        return false;
    if (dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_VARIANT) {
        DBusMessageIter inner;
        dbus_message_iter_recurse(&it, &inner);
        // Iterators are plain values that can be copied. Only one layer is opened: a variant
        // inside a variant stays a variant, and the callers' type checks turn it down.
        it = inner;
    }
    return true;
}

} // namespace

std::optional<std::string> replyString(const Reply& r) {
    DBusMessageIter it;
    if (!openFirstValue(r, it))
        return std::nullopt;
    if (dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_STRING)
        return std::nullopt;
    const char* s = nullptr;
    dbus_message_iter_get_basic(&it, &s);
    return std::string(s ? s : "");
}

std::vector<ObjectRef> replyObjects(const Reply& r) {
    std::vector<ObjectRef> out;
    if (!r.ok())
        return out;
    DBusMessageIter it;
    if (!dbus_message_iter_init(r.message, &it) || dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_ARRAY)
        return out;
    DBusMessageIter a;
    dbus_message_iter_recurse(&it, &a);
    // The type past the last element is invalid, which ends the loop; an empty array ends it at
    // once.
    while (dbus_message_iter_get_arg_type(&a) == DBUS_TYPE_STRUCT) {
        ObjectRef ref;
        // A struct of another shape is skipped like a null reference, and the walk goes on.
        if (readObjectRef(&a, ref) && !ref.isNull())
            out.push_back(ref);
        dbus_message_iter_next(&a);
    }
    return out;
}

std::optional<ObjectRef> replyObject(const Reply& r) {
    DBusMessageIter it;
    if (!openFirstValue(r, it))
        return std::nullopt;
    ObjectRef ref;
    // A null reference gives the same empty result as a failed call, so callers cannot tell the
    // two apart here.
    if (!readObjectRef(&it, ref) || ref.isNull())
        return std::nullopt;
    return ref;
}

std::map<std::string, std::string> replyAttributes(const Reply& r) {
    std::map<std::string, std::string> out;
    if (!r.ok())
        return out;
    DBusMessageIter it;
    if (!dbus_message_iter_init(r.message, &it) || dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_ARRAY)
        return out;
    DBusMessageIter a;
    dbus_message_iter_recurse(&it, &a);
    while (dbus_message_iter_get_arg_type(&a) == DBUS_TYPE_DICT_ENTRY) {
        DBusMessageIter e;
        dbus_message_iter_recurse(&a, &e);
        const char* key = nullptr;
        const char* value = nullptr;
        if (dbus_message_iter_get_arg_type(&e) == DBUS_TYPE_STRING) {
            dbus_message_iter_get_basic(&e, &key);
            dbus_message_iter_next(&e);
            if (dbus_message_iter_get_arg_type(&e) == DBUS_TYPE_STRING) {
                dbus_message_iter_get_basic(&e, &value);
                // Reached only when key and value are both strings; other entries are skipped. If
                // a key repeats, the last value wins.
                out[key] = value;
            }
        }
        dbus_message_iter_next(&a);
    }
    return out;
}

std::optional<RootRect> replyExtents(const Reply& r) {
    if (!r.ok())
        return std::nullopt;
    DBusMessageIter it;
    if (!dbus_message_iter_init(r.message, &it) || dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_STRUCT)
        return std::nullopt;
    DBusMessageIter s;
    dbus_message_iter_recurse(&it, &s);
    std::int32_t v[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        // A struct with fewer than four numbers fails here too, since the type past its end is
        // invalid. No partly filled rectangle is returned.
        if (dbus_message_iter_get_arg_type(&s) != DBUS_TYPE_INT32)
            return std::nullopt;
        dbus_message_iter_get_basic(&s, &v[i]);
        dbus_message_iter_next(&s);
    }
    return RootRect{double(v[0]), double(v[1]), double(v[2]), double(v[3])};
}

std::optional<std::int32_t> replyInt(const Reply& r) {
    DBusMessageIter it;
    if (!openFirstValue(r, it))
        return std::nullopt;
    const int type = dbus_message_iter_get_arg_type(&it);
    // Both accepted types are 32 bits wide, matching the variable that the read below fills.
    if (type != DBUS_TYPE_INT32 && type != DBUS_TYPE_UINT32)
        return std::nullopt;
    std::int32_t value = 0;
    dbus_message_iter_get_basic(&it, &value);
    return value;
}

std::optional<bool> replyEditable(const Reply& r) {
    constexpr unsigned editableState = 7;
    if (!r.ok())
        return std::nullopt;
    DBusMessageIter it;
    if (!dbus_message_iter_init(r.message, &it) || dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_ARRAY)
        return std::nullopt;
    DBusMessageIter a;
    dbus_message_iter_recurse(&it, &a);
    // An empty array gives no answer rather than "not editable".
    if (dbus_message_iter_get_arg_type(&a) != DBUS_TYPE_UINT32)
        return std::nullopt;
    std::uint32_t low = 0;
    dbus_message_iter_get_basic(&a, &low);
    // Bit 7 lies in the first word, so the second is never read. For example, 0x80 shifted right
    // by 7 gives 1, true, while 0x40 gives 0, false.
    return (low >> editableState) & 1u;
}

std::vector<std::string> replyStrings(const Reply& r) {
    std::vector<std::string> out;
    DBusMessageIter it;
    if (!r.ok() || !dbus_message_iter_init(r.message, &it) || dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_ARRAY)
        return out;
    DBusMessageIter a;
    dbus_message_iter_recurse(&it, &a);
    // Empty strings are kept as entries. An empty result can mean an error reply, another type or
    // an array without elements.
    while (dbus_message_iter_get_arg_type(&a) == DBUS_TYPE_STRING) {
        const char* text = nullptr;
        dbus_message_iter_get_basic(&a, &text);
        out.emplace_back(text ? text : "");
        dbus_message_iter_next(&a);
    }
    return out;
}

} // namespace nokto::atspi
