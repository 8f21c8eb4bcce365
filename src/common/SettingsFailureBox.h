#pragma once

class Prompter;
class Settings;

// Tells the user, in one box, that the settings cannot be stored: the file and the reason. The
// box opens at the event loop's next turn, so a failure of the last write as the program ends
// is only logged.
void showSettingsFailures(Settings& settings, Prompter& prompter);
