#include "roster/军团Ctl.h"

#include "platform/core/Node.h"

void 军团Ctl::Init所有数据() {}
void 军团Ctl::Refresh添加Panel(const std::string&, int) { node().SetActive(true); }
void 军团Ctl::Hide() { node().SetActive(false); }
