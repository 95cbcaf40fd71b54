#pragma once
// The ticket table of Tickets.h in the stand-in's store.
#include "StandinStore.h"
#include "Tickets.h"

namespace standin {

class TStoreTickets : public ITickets {
 public:
  explicit TStoreTickets(TStore& store) : store_(store) {}
  static void CreateSchema(TStore& store);

  bool Issue(TTicket& ticket) override;
  std::optional<TTicket> Find(const QString& taskIdentity) override;
  bool Complete(const TTicket& ticket) override;

 private:
  TStore& store_;
};

}  // namespace standin
