/*
 * Builds sketch text values and converts them to and from JSON, passing the optional path and
 * centring flag through the optional helpers apart from the five plain fields.
 */
#include "core/sketch/SketchText.h"

namespace TolvaCore {

SketchText SketchText::make(std::string string, TolvaKernel::Vec2 origin, double height, double angle,
                            std::string font) {
    // The values fill the members by position, so their order must follow the declaration; path
    // and centring start unset.
    return {std::move(string), origin, height, angle, std::move(font), std::nullopt, std::nullopt};
}

Json toJSON(const SketchText& text) {
    Json json = Json::object();
    json["string"] = toJSON(text.string);
    json["origin"] = toJSON(text.origin);
    json["height"] = toJSON(text.height);
    json["angle"] = toJSON(text.angle);
    json["font"] = toJSON(text.font);
    putOptional(json, "path", text.path);
    putOptional(json, "centred", text.centred);
    return json;
}

SketchText fromJSON(const Json& json, SketchText*) {
    // Also filled by position: a member inserted in the struct shifts the values here.
    return {field<std::string>(json, "string"),  field<TolvaKernel::Vec2>(json, "origin"),
            field<double>(json, "height"),       field<double>(json, "angle"),
            field<std::string>(json, "font"),    optionalField<std::vector<TolvaKernel::Vec2>>(json, "path"),
            optionalField<bool>(json, "centred")};
}

} // namespace TolvaCore
