#include "program/feature_handlers.h"

#include "catalogue/catalogue.h"
#include "catalogue/version_check.h"
#include "picture/generate.h"
#include "picture/preview.h"
#include "picture/saving.h"
#include "picture/template_choice.h"
#include "skin/embedded_skin.h"

namespace plakaru::program {

app::Handlers FeatureHandlers(Context& ctx) {
    return {
        .loadCatalogue = [&ctx] { catalogue::LoadCatalogue(ctx); },
        .checkVersion = [&ctx] { catalogue::CheckVersion(ctx); },
        .recheckVersion = [&ctx] { catalogue::RecheckVersion(ctx); },
        .generatePicture = [&ctx] { picture::GeneratePicture(ctx); },
        .readPreview = [&ctx] { picture::ReadPreview(ctx); },
        .previewTimerTick = [&ctx] { picture::PreviewTimerTick(ctx); },
        .onPageLoaded = [&ctx] { picture::OnPageLoaded(ctx); },
        .chooseTemplate = [&ctx] { picture::ChooseTemplate(ctx); },
        .chooseTemplateByKeyboard = [&ctx] { picture::ChooseTemplateByKeyboard(ctx); },
        .savePicture = [&ctx] { picture::SavePicture(ctx); },
        .savePictureAs = [&ctx] { picture::SavePictureAs(ctx); },
        .showAllTemplates = {},  // bound where the platform has hidden browsers
    };
}

SkinResources EmbeddedSkin() {
    return {Bytes(skin::EmbeddedSkinLibrary()), Bytes(skin::EmbeddedSkinData())};
}

}  // namespace plakaru::program
