#include "roster/TeamCtl.h"

#include "platform/core/Node.h"

void TeamCtl::Init所有数据() {}
void TeamCtl::Refresh添加Panel(const std::string&, int) { node().SetActive(true); }
void TeamCtl::Hide() { node().SetActive(false); }
