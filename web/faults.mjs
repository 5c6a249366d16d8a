// A comparison's differences grouped by the fault each is an instance of: the faults with most
// differences first, then in the order they first occur; of each, its count and its first
// `kept` differences in output order, so that what is handed to the page stays small however
// many lines differ.
export function faultGroups(differences, kept) {
  const groups = new Map();
  for (const difference of differences) {
    let group = groups.get(difference.fault);
    if (!group) {
      group = { fault: difference.fault, rule: difference.rule, count: 0, differences: [] };
      groups.set(difference.fault, group);
    }
    if (group.count++ < kept) group.differences.push(difference);
  }
  return [...groups.values()].sort((a, b) => b.count - a.count);
}
