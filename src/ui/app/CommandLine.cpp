#include "ui/app/CommandLine.h"

namespace vexlo::ui {

CommandLine CommandLine::Parse(const QStringList& arguments)
{
    CommandLine line;
    for (const QString& a : arguments) {
        if (a.compare("/Kill", Qt::CaseInsensitive) == 0 || a.compare("--kill", Qt::CaseInsensitive) == 0)
            line.switches.push_back(Switch::Kill);
        else if (a.compare("/Start", Qt::CaseInsensitive) == 0
            || a.compare("--start", Qt::CaseInsensitive) == 0)
            line.switches.push_back(Switch::Start);
        else if (a.compare("--simulate", Qt::CaseInsensitive) == 0)
            line.simulate = true;
    }
    return line;
}

} // namespace vexlo::ui
