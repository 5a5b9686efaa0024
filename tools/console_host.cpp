#include "tools/console_host.h"

namespace kvx {

Answer ConsoleHost::ask(std::string_view text, std::string_view caption, Buttons buttons, Icon icon, Modality)
{
    // Errors read best as their text alone ("KVX B: TIMEOUT"); other boxes
    // keep their caption so the reader knows where they come from.
    if (icon == Icon::Error)
        messages_ << text << '\n';
    else
        messages_ << caption << ": " << text << '\n';
    switch (buttons) {
    case Buttons::Ok: return Answer::Ok;
    case Buttons::OkCancel: return Answer::Cancel;
    case Buttons::RetryCancel: return Answer::Cancel;
    case Buttons::YesNo: return Answer::No;
    case Buttons::YesNoCancel: return Answer::Cancel;
    }
    return Answer::Cancel;
}

}  // namespace kvx
