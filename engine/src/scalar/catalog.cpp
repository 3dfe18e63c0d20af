/*
 * Fills the registries of expression nodes from one explicit list. The classes named here are
 * added directly, and each operator family is added through its own register function. A kind of
 * node that is missing from the list is not registered by this function.
 */
#include "scalar/catalog.h"

#include <mutex>

#include "scalar/constant.h"
#include "scalar/fixed_width/families.h"
#include "scalar/numeric/numeric_cast.h"
#include "scalar/numeric/operator_numeric_arithmetic.h"
#include "scalar/numeric/operator_numeric_cmp.h"
#include "scalar/parameter.h"
#include "scalar/structural/aggref.h"
#include "scalar/structural/case_when.h"
#include "scalar/structural/coalesce.h"
#include "scalar/structural/null_test.h"
#include "scalar/structural/scalar_bool.h"
#include "scalar/text/operator_string_cmp.h"
#include "scalar/text/string_match.h"
#include "scalar/text/strtrim.h"
#include "scalar/text/substring.h"
#include "scalar/variable.h"

namespace velmora {

void register_scalar_nodes() {
  static std::once_flag once;
  // A caller that arrives while another thread is still registering blocks here until the list is
  // finished, so none returns to half-filled registries.
  std::call_once(once, [] {
    ScalarNode::registry().add<Constant, Parameter, Variable>();
    ScalarNode::registry().add<ScalarBool, ScalarNullTest, ScalarCoalesce, CaseWhenExpr, ScalarAggref>();
    register_comparisons();
    register_arithmetic();
    register_temporal_arithmetic();
    register_casts();
    register_date_part();
    register_numeric_comparisons();
    register_numeric_arithmetic();
    register_numeric_casts();
    register_text_comparisons();
    register_text_match();
    register_string_trim();
    register_substring();
  });
}

}  // namespace velmora
