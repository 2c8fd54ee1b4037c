// A single function that returns the fixed title "B".
std::string Title() { return "B"; }
