#pragma once
// The templates the demo site offers: one generator page and one picture style each.

#include <QRgb>
#include <QString>
#include <span>

namespace plakaru::demosite {

enum class PictureFormat { Jpeg, AnimatedGif };
enum class Backdrop { Studio, BrickWall, Classroom, Park, NightCity };
enum class SignKind { WhiteCard, RedBoard, ChalkSlate, Cardboard, LightBoard };
enum class HairStyle { Short, Long, Bun };

// How a template's photograph looks: the scene behind the person, the person, and the sign.
struct Look {
    Backdrop backdrop;
    SignKind sign;
    HairStyle hair;
    QRgb hairColor;
    QRgb skinColor;
    QRgb shirtColor;
};

struct Template {
    const char* id;     // ASCII; names the template's page and picture addresses
    const char* title;  // UTF-8, shown in the catalogue
    PictureFormat format;
    Look look;
    // The template's page gives each visitor a session that its make puts into a cookie, and
    // its pictures with any line written are served only to a request that carries a session
    // the site gave out.
    bool session = false;
};

std::span<const Template> Templates();

// The template whose id is exactly `id`, or nullptr.
const Template* FindTemplate(QStringView id);

// File extension of the picture address ("jpg", "gif") and the matching media type.
const char* FileExtension(PictureFormat format);
const char* MediaType(PictureFormat format);

}  // namespace plakaru::demosite
