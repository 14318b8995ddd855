#pragma once

#include <string_view>

namespace vorlane {

// The entries an overwrite copies where a draft has none of the kind, as JianYing's own look:
// a text track, an animation entry, a text material and a segment, with their ids, texts and
// times empty or standing in.
inline constexpr std::string_view kBuiltInTrack =
    R"({"flag":1,"id":"","segments":[],"type":"text"})";

inline constexpr std::string_view kBuiltInAnimation =
    R"({"animations":[],"id":"","type":"sticker_animation"})";

inline constexpr std::string_view kBuiltInTextMaterial =
    R"({"alignment":1,"background_alpha":1,"background_color":"","bold_width":0,"border_color":"","border_width":0.08,"check_flag":7,"content":"","font_category_id":"","font_category_name":"","font_id":"","font_name":"","font_path":"","font_resource_id":"","font_size":5,"font_title":"系统","font_url":"","has_shadow":false,"id":"","initial_scale":1,"italic_degree":0,"ktv_color":"","layer_weight":0,"letter_spacing":0,"line_spacing":0.02,"shadow_alpha":0.8,"shadow_angle":-45,"shadow_color":"#000000","shadow_distance":8,"shadow_point":{"x":1.0182337649086283,"y":-1.0182337649086283},"shadow_smoothing":1,"shape_clip_x":false,"shape_clip_y":false,"style_name":"","sub_type":0,"text_alpha":1,"text_color":"#FFFFFF","text_size":30,"text_to_audio_ids":[],"type":"subtitle","typesetting":0,"underline":false,"underline_offset":0.22,"underline_width":0.05,"use_effect_default_color":true})";

inline constexpr std::string_view kBuiltInSegment =
    R"({"cartoon":false,"clip":{"alpha":1,"flip":{"horizontal":false,"vertical":false},"rotation":0,"scale":{"x":1,"y":1},"transform":{"x":0,"y":-0.73}},"enable_adjust":true,"enable_lut":true,"extra_material_refs":[""],"group_id":"","id":"","intensifies_audio":false,"is_tone_modify":false,"keyframe_refs":[],"last_nonzero_volume":1,"material_id":"","render_index":14000,"reverse":false,"source_timerange":null,"speed":1,"target_timerange":{"duration":800000,"start":32566666},"visible":true,"volume":1})";

} // namespace vorlane
