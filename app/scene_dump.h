// The active scene's object tree as JSON, for scripts and QA: one entry per object, parents
// before their children.
#pragma once

#include <string>

namespace skarm {

class Engine;

// [{"id": 1, "name": "Canvas", "tag": "Untagged", "layer": 5, "active": true,
//   "activeInScene": true, "position": [x, y, z], "rotation": [x, y, z, w], "parent": null,
//   "components": ["Canvas", "RectTransform"],
//   "fields": {"Canvas": {"referenceResolution": [1920, 1080], "sortOrder": 0}, "RectTransform": {...}}}, ...]
// `fields` holds each component's declared fields by type name (a second component of one
// type on an object is "Type#2"); a reference reads as its target's object id, or null.
std::string sceneDumpJson(const Engine& engine);

// A JSON number for a float: the shortest text that reads back the same; null when the
// value is not finite, since JSON has no words for those.
std::string jsonNumber(float value);

}  // namespace skarm
