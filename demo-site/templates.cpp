#include "templates.h"

#include <array>

namespace plakaru::demosite {
namespace {

constexpr std::array kTemplates{
    Template{"white-card",
             "白卡举牌",
             PictureFormat::Jpeg,
             {Backdrop::Studio, SignKind::WhiteCard, HairStyle::Short, 0xff2b2118, 0xfff1c7a5, 0xff3d6fb6}},
    Template{"red-board",
             "红板举牌",
             PictureFormat::Jpeg,
             {Backdrop::BrickWall, SignKind::RedBoard, HairStyle::Long, 0xff4a2c1d, 0xffe8b894, 0xff5b5f66}},
    Template{"chalk-slate",
             "粉笔小黑板",
             PictureFormat::Jpeg,
             {Backdrop::Classroom, SignKind::ChalkSlate, HairStyle::Bun, 0xff1e1a17, 0xfff3d2b3, 0xff2f7d5b}},
    Template{"cardboard",
             "纸箱牌",
             PictureFormat::Jpeg,
             {Backdrop::Park, SignKind::Cardboard, HairStyle::Short, 0xff7a4a22, 0xffd9a27a, 0xffe07b2e}},
    Template{
        "light-board",
        "闪光灯牌",
        PictureFormat::AnimatedGif,
        {Backdrop::NightCity, SignKind::LightBoard, HairStyle::Long, 0xff121212, 0xfff0c8a8, 0xff6a3fa0}},
    Template{"member-card",
             "会员卡举牌",
             PictureFormat::Jpeg,
             {Backdrop::Park, SignKind::WhiteCard, HairStyle::Bun, 0xff3a2a1c, 0xffeec3a0, 0xff8a2f4a},
             true},
};

}  // namespace

std::span<const Template> Templates() {
    return kTemplates;
}

const Template* FindTemplate(QStringView id) {
    for (const Template& t : kTemplates) {
        if (id == QLatin1StringView(t.id)) return &t;
    }
    return nullptr;
}

const char* FileExtension(PictureFormat format) {
    return format == PictureFormat::Jpeg ? "jpg" : "gif";
}

const char* MediaType(PictureFormat format) {
    return format == PictureFormat::Jpeg ? "image/jpeg" : "image/gif";
}

}  // namespace plakaru::demosite
